#pragma once

#include "app/ui/condition_dialogs/condition_dialog.h"

class QRadioButton;

namespace vorrabine {

// 158, an "HTML / Binary file" condition: "Only download (o) Binary (o) HTML objects."
class CObjectTypeFilterDialog : public CConditionDialog {
    Q_OBJECT
public:
    CObjectTypeFilterDialog(bool html, QWidget* parent);
    bool html() const { return m_html; }

protected:
    bool takeValues() override { return true; }

private:
    QRadioButton* m_binary;
    QRadioButton* m_htmlButton;
    bool m_html;
};

} // namespace vorrabine
