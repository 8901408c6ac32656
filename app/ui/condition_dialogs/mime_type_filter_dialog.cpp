/*
 * Builds the MIME type dialog: a labelled check list of known file types, ticked from the given
 * types. On OK the ticked types replace the stored ones.
 */
#include "app/ui/condition_dialogs/mime_type_filter_dialog.h"

#include "views/file_type_check_list.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vorrabine {

CMimeTypeFilterDialog::CMimeTypeFilterDialog(const QString& types, KnownFileTypes& known, QWidget* parent)
    : CConditionDialog(154, QStringLiteral("Mime Type Filter Configuration"), parent),
      m_list(named(new FileTypeCheckList(known, body()), "list", 1112)),
      m_types(types)
{
    auto* label = new QLabel(QStringLiteral("Select object types to &download:"), body());
    // The buddy lets the label's Alt+D mnemonic move focus to the list.
    label->setBuddy(m_list);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(label);
    column->addWidget(m_list);
    m_list->fill(types);
}

bool CMimeTypeFilterDialog::takeValues()
{
    // An empty selection is still accepted here; the caller decides whether it counts.
    m_types = m_list->collect().checked;
    return true;
}

} // namespace vorrabine
