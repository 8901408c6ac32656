#pragma once

#include "app/ui/condition_dialogs/condition_dialog.h"

#include <cstdint>

class QComboBox;

namespace vorrabine {

class NumberField;

// 155, an "Object size" condition: "Download files: [bigger|smaller] than [1.5] [Kb]".
// The limit is shown in the unit that suits it (size_entry.h) and taken back in whole
// bytes.
class CSizeFilterDialog : public CConditionDialog {
    Q_OBJECT
public:
    CSizeFilterDialog(bool smaller, std::uint32_t limit, QWidget* parent);
    bool smaller() const { return m_smaller; }
    std::uint32_t limit() const { return m_limit; }

protected:
    bool takeValues() override;

private:
    QComboBox* m_direction;
    NumberField* m_field;
    QComboBox* m_unit;
    bool m_smaller;
    std::uint32_t m_limit;
};

} // namespace vorrabine
