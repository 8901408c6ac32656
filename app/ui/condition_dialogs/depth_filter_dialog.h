#pragma once

#include "app/ui/condition_dialogs/condition_dialog.h"

class QComboBox;

namespace vorrabine {

class NumberField;

// "Download files [no more than|at least] [3] pages 'away' from root.": the crawl depth
// dialog (150) and, with servers instead of pages, the server depth dialog (156).
struct DepthDialogForm {
    int dialogId;
    QString caption;
    QString lead;
    QString trail;
};

DepthDialogForm CrawlDepthDialogForm();
DepthDialogForm ServerDepthDialogForm();

class CDepthFilterDialog : public CConditionDialog {
    Q_OBJECT
public:
    static constexpr int MaximumLimit = 200;

    CDepthFilterDialog(const DepthDialogForm& form, int limit, bool atMost, QWidget* parent);
    int limit() const { return m_limit; }
    bool atMost() const { return m_atMost; }

protected:
    bool takeValues() override;

private:
    QComboBox* m_direction;
    NumberField* m_field;
    int m_limit;
    bool m_atMost;
};

} // namespace vorrabine
