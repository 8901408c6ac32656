/*
 * Builds the nine-page filter wizard. The sheet owns one answers object and hands it to every page
 * by reference; the pages store their part in it as the user moves forwards, so answers() holds
 * only the pages passed so far.
 */
#include "app/ui/filter_wizard_sheet.h"

#include "app/ui/filter_wizard_pages.h"
#include "resources/string_table.h"
#include "views/view_text.h"

namespace vorrabine {
namespace {

constexpr int CaptionText = 31087;

} // namespace

CFilterWizardSheet::CFilterWizardSheet(KnownFileTypes& types, const QString& saveFileTypes, MessagePrompt* prompt,
                                       QWidget* parent)
    : QWizard(parent)
{
    m_ownPrompt.setParent(this);
    setObjectName(QStringLiteral("FilterWizard"));
    setWindowTitle(ViewText(LoadString(CaptionText)));
    setWizardStyle(QWizard::ClassicStyle);
    // The page ids are the enum values, and QWizard's default next page is the next higher id, so
    // the enum's order is the order the pages appear in.
    setPage(Name, new CFilterWizardPage1(m_answers));
    setPage(Directories, new CFilterWizardPage2(m_answers));
    setPage(Servers, new CFilterWizardPage3(m_answers));
    setPage(SkipWords, new CFilterWizardPage4(m_answers));
    setPage(Modification, new CFilterWizardPage5(m_answers, prompt ? *prompt : m_ownPrompt));
    setPage(FileTypes, new CFilterWizardPage6(m_answers, types, saveFileTypes));
    setPage(Depth, new CFilterWizardPage7(m_answers));
    setPage(SizeLimits, new CFilterWizardPage8(m_answers));
    setPage(Finished, new CFilterWizardPage9(m_answers));
    setStartId(Name);
}

} // namespace vorrabine
