/*
 * Builds the depth dialog for both crawl and server depth: one sentence made of a label, a
 * direction choice, a number field and a trailing label. The form decides which dialog it is, and
 * the limit and direction are read back only after OK.
 */
#include "app/ui/condition_dialogs/depth_filter_dialog.h"

#include "app/ui/condition_dialogs/entry_check.h"
#include "app/ui/condition_dialogs/number_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace vorrabine {
namespace {

// Index 0 of the direction list is "no more than"; the items added in the constructor must keep
// that order.
constexpr int NoMoreThanEntry = 0;

} // namespace

// Dialog 150 counts pages away from the root, and 156 below counts servers.
DepthDialogForm CrawlDepthDialogForm()
{
    return {150, QStringLiteral("Depth Filter Configuration"), QStringLiteral("Download files"),
            QStringLiteral("pages 'away' from root.")};
}

DepthDialogForm ServerDepthDialogForm()
{
    return {156, QStringLiteral("Server Depth Filter Configuration"), QStringLiteral("Download objects"),
            QStringLiteral("servers 'away' from root.")};
}

CDepthFilterDialog::CDepthFilterDialog(const DepthDialogForm& form, int limit, bool atMost, QWidget* parent)
    : CConditionDialog(form.dialogId, form.caption, parent),
      m_direction(named(new QComboBox(body()), "list", 1066)),
      m_field(named(new NumberField(body()), "edit", 1072)),
      m_limit(limit),
      m_atMost(atMost)
{
    m_direction->addItems({QStringLiteral("no more than"), QStringLiteral("at least")});
    m_direction->setCurrentIndex(atMost ? NoMoreThanEntry : 1);
    m_field->setEntry(QString::number(limit));
    auto* row = new QHBoxLayout(body());
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(form.lead, body()));
    row->addWidget(m_direction);
    row->addWidget(m_field);
    row->addWidget(new QLabel(form.trail, body()));
}

bool CDepthFilterDialog::takeValues()
{
    // Accepts a whole number from 0 to 200. Anything else shows a message and keeps the dialog
    // open, with the stored limit and direction left unchanged.
    const std::optional<int> entered = ReadWholeEntry(*m_field, 0, MaximumLimit);
    if (!entered)
        return false;
    m_limit = *entered;
    m_atMost = m_direction->currentIndex() == NoMoreThanEntry;
    return true;
}

} // namespace vorrabine
