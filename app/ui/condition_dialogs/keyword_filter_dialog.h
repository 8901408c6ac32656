#pragma once

#include "app/ui/condition_dialogs/condition_dialog.h"

class QCheckBox;
class QLineEdit;

namespace vorrabine {

// 152, a "Keywords" condition: the phrase and "Ignore Case" (on when the search is not
// case sensitive).
class CKeywordFilterDialog : public CConditionDialog {
    Q_OBJECT
public:
    CKeywordFilterDialog(const QString& phrase, bool caseSensitive, QWidget* parent);
    QString phrase() const { return m_phrase; }
    bool caseSensitive() const { return m_caseSensitive; }

protected:
    bool takeValues() override;

private:
    QLineEdit* m_phraseEdit;
    QCheckBox* m_ignoreCase;
    QString m_phrase;
    bool m_caseSensitive;
};

} // namespace vorrabine
