/*
 * Opens the matching dialog for each kind of filter condition, built from the condition's current
 * values. runDialog runs it modally and calls a store step only on OK, which writes the dialog's
 * values back into the condition. Each configure returns whether the condition was changed. URL
 * and extension lists share one word-list dialog, and crawl and server depth share one depth
 * dialog that differs only in its form.
 */
#include "app/ui/condition_dialogs/dialog_configurator.h"

#include "app/ui/condition_dialogs/depth_filter_dialog.h"
#include "app/ui/condition_dialogs/keyword_filter_dialog.h"
#include "app/ui/condition_dialogs/last_change_filter_dialog.h"
#include "app/ui/condition_dialogs/mime_type_filter_dialog.h"
#include "app/ui/condition_dialogs/number_filter_dialog.h"
#include "app/ui/condition_dialogs/object_type_filter_dialog.h"
#include "app/ui/condition_dialogs/size_filter_dialog.h"
#include "app/ui/condition_dialogs/word_list_filter_dialog.h"
#include "filters/date_conditions.h"
#include "filters/depth_conditions.h"
#include "filters/download_time_condition.h"
#include "filters/keyword_condition.h"
#include "filters/size_condition.h"
#include "filters/type_conditions.h"
#include "filters/url_conditions.h"
#include "output/known_file_types.h"

namespace vorrabine {
namespace {

// Copies the condition's items into the word-list dialog's strings, keeping their order.
QStringList wordsOf(const UrlCondition& condition)
{
    QStringList words;
    for (const std::string& item : condition.items())
        words.append(QString::fromStdString(item));
    return words;
}

// Does the reverse for the words taken after OK; reserving first avoids regrowth.
std::vector<std::string> itemsOf(const QStringList& words)
{
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(words.size()));
    for (const QString& word : words)
        items.push_back(word.toStdString());
    return items;
}

// Runs the dialog; on OK the values go to the condition.
template <typename Dialog, typename Store>
bool runDialog(Dialog& dialog, Store store)
{
    // Cancel or closing the window returns false before store runs, so the condition keeps its old
    // values.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    store(dialog);
    return true;
}

// The kind picks the URL or the extension variant of the word-list dialog; both store the words
// and the exclude flag.
bool editWords(UrlCondition& condition, CWordListFilterDialog::Kind kind, QWidget* parent)
{
    CWordListFilterDialog dialog(kind, wordsOf(condition), condition.exclude(), parent);
    return runDialog(dialog, [&condition](const auto& taken) {
        condition.setItems(itemsOf(taken.words()));
        condition.setExclude(taken.exclude());
    });
}

bool editDepth(DepthCondition& condition, const DepthDialogForm& form, QWidget* parent)
{
    CDepthFilterDialog dialog(form, condition.limit(), condition.atMost(), parent);
    return runDialog(dialog, [&condition](const auto& taken) {
        condition.setLimit(taken.limit());
        condition.setAtMost(taken.atMost());
    });
}

} // namespace

// Without an explicit set of file types, the shared KnownFileTypes instance is used.
CDialogConfigurator::CDialogConfigurator(QWidget* parent) : CDialogConfigurator(parent, KnownFileTypes::instance()) {}

CDialogConfigurator::CDialogConfigurator(QWidget* parent, KnownFileTypes& knownTypes)
    : m_parent(parent), m_knownTypes(knownTypes)
{
}

bool CDialogConfigurator::configure(SizeCondition& condition)
{
    CSizeFilterDialog dialog(condition.smaller(), condition.limit(), m_parent);
    return runDialog(dialog, [&condition](const auto& taken) {
        condition.setSmaller(taken.smaller());
        condition.setLimit(taken.limit());
    });
}

bool CDialogConfigurator::configure(ModifiedDateCondition& condition)
{
    CLastChangeFilterDialog dialog(condition.date(), m_parent);
    return runDialog(dialog, [&condition](const auto& taken) { condition.setDate(taken.date()); });
}

bool CDialogConfigurator::configure(ObjectTypeCondition& condition)
{
    CObjectTypeFilterDialog dialog(condition.html(), m_parent);
    return runDialog(dialog, [&condition](const auto& taken) { condition.setHtml(taken.html()); });
}

bool CDialogConfigurator::configure(MimeTypeCondition& condition)
{
    CMimeTypeFilterDialog dialog(QString::fromStdString(condition.types()), m_knownTypes, m_parent);
    // The types are stored on OK even when none are ticked, but only a non-empty selection counts
    // as configured.
    return runDialog(dialog, [&condition](const auto& taken) { condition.setTypes(taken.types().toStdString()); })
        && !condition.types().empty();
}

bool CDialogConfigurator::configure(UrlCondition& condition)
{
    return editWords(condition, CWordListFilterDialog::Kind::Urls, m_parent);
}

bool CDialogConfigurator::configure(DepthCondition& condition)
{
    return editDepth(condition, CrawlDepthDialogForm(), m_parent);
}

bool CDialogConfigurator::configure(DownloadTimeCondition& condition)
{
    // The download-time and age conditions share the number dialog, each with its own form; the
    // entered value replaces seconds or days.
    CNumberFilterDialog dialog(DownloadTimeDialogForm(), condition.seconds(), m_parent);
    return runDialog(dialog, [&condition](const auto& taken) { condition.setSeconds(taken.value()); });
}

bool CDialogConfigurator::configure(ExtensionCondition& condition)
{
    return editWords(condition, CWordListFilterDialog::Kind::Extensions, m_parent);
}

bool CDialogConfigurator::configure(ServerDepthCondition& condition)
{
    return editDepth(condition, ServerDepthDialogForm(), m_parent);
}

bool CDialogConfigurator::configure(RecentChangeCondition& condition)
{
    CNumberFilterDialog dialog(AgeDialogForm(), condition.days(), m_parent);
    return runDialog(dialog, [&condition](const auto& taken) { condition.setDays(taken.value()); });
}

bool CDialogConfigurator::configure(KeywordCondition& condition)
{
    // The phrase crosses between QString and std::string in both directions; the case flag is
    // passed through unchanged.
    CKeywordFilterDialog dialog(QString::fromStdString(condition.phrase()), condition.caseSensitive(), m_parent);
    return runDialog(dialog, [&condition](const auto& taken) {
        condition.setPhrase(taken.phrase().toStdString());
        condition.setCaseSensitive(taken.caseSensitive());
    });
}

} // namespace vorrabine
