/*
 * Builds the wizard pages that have no free-text checks. Each constructor checks the radio button
 * matching the shared answers, and validatePage writes the choice back only when the page is left
 * forwards. Page 2's nextId skips the servers page when sub-directories only is chosen. Page 9
 * rebuilds a preview tree from the same answers every time it is entered.
 */
#include "app/ui/filter_tree_widget.h"
#include "app/ui/filter_wizard_controls.h"
#include "app/ui/filter_wizard_pages.h"
#include "app/ui/filter_wizard_sheet.h"
#include "views/view_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vorrabine {

CFilterWizardPage1::CFilterWizardPage1(FilterWizardAnswers& answers) : m_answers(answers), m_name(new QLineEdit(this))
{
    setTitle(QStringLiteral("Create Filter"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Please enter a na&me for your new filter:"), this);
    label->setBuddy(m_name);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setText(ViewText(answers.name));
    layout->addWidget(label);
    layout->addWidget(m_name);
    layout->addStretch(1);
    // Makes the wizard ask isComplete again after each keystroke, so Next turns on and off with
    // the field.
    connect(m_name, &QLineEdit::textChanged, this, &QWizardPage::completeChanged);
}

bool CFilterWizardPage1::isComplete() const
{
    return !m_name->text().isEmpty();
}

bool CFilterWizardPage1::validatePage()
{
    // Only an empty name is refused; whitespace alone passes isComplete.
    m_answers.name = m_name->text().toStdString();
    return true;
}

CFilterWizardPage2::CFilterWizardPage2(FilterWizardAnswers& answers) : m_answers(answers)
{
    setTitle(QStringLiteral("Crawl Depth"));
    auto* layout = new QVBoxLayout(this);
    m_subDirectories = addWizardRadio(*layout, "subDirectories",
                                      QStringLiteral("Only download files in &sub-directories of the root."));
    m_anyDirectory = addWizardRadio(*layout, "anyDirectory", QStringLiteral("Download from &any directory."));
    layout->addStretch(1);
    (answers.subDirectoriesOnly ? m_subDirectories : m_anyDirectory)->setChecked(true);
}

// With sub-directories only the server does not matter: the servers page is left out.
int CFilterWizardPage2::nextId() const
{
    // Reads the button directly rather than the stored answer, because the wizard may ask for the
    // next page before validatePage has run.
    return m_subDirectories->isChecked() ? CFilterWizardSheet::SkipWords : CFilterWizardSheet::Servers;
}

bool CFilterWizardPage2::validatePage()
{
    m_answers.subDirectoriesOnly = m_subDirectories->isChecked();
    return true;
}

CFilterWizardPage3::CFilterWizardPage3(FilterWizardAnswers& answers) : m_answers(answers)
{
    setTitle(QStringLiteral("Target Servers"));
    auto* layout = new QVBoxLayout(this);
    m_rootServer = addWizardRadio(*layout, "rootServer",
                                  QStringLiteral("Only download from the server specified in the &root URL"));
    m_anyServer = addWizardRadio(*layout, "anyServer", QStringLiteral("Download pages from &any server or domain"));
    layout->addStretch(1);
    (answers.rootServerOnly ? m_rootServer : m_anyServer)->setChecked(true);
}

bool CFilterWizardPage3::validatePage()
{
    m_answers.rootServerOnly = m_rootServer->isChecked();
    return true;
}

CFilterWizardPage7::CFilterWizardPage7(FilterWizardAnswers& answers) : m_answers(answers)
{
    setTitle(QStringLiteral("Crawl Depth"));
    auto* layout = new QVBoxLayout(this);
    m_rootPageOnly = addWizardRadio(*layout, "rootPageOnly", QStringLiteral("Root page only (plus embedded objects)"));
    m_topLevelPages =
        addWizardRadio(*layout, "topLevelPages", QStringLiteral("Top level pages and first layer of sub-pages"));
    m_wholeSite = addWizardRadio(*layout, "wholeSite", QStringLiteral("As much of the website as possible"));
    layout->addStretch(1);
    using Depth = FilterWizardAnswers::Depth;
    switch (answers.depth) {
    case Depth::RootPageOnly:
        m_rootPageOnly->setChecked(true);
        break;
    case Depth::TopLevelPages:
        m_topLevelPages->setChecked(true);
        break;
    case Depth::WholeSite:
        m_wholeSite->setChecked(true);
        break;
    }
}

bool CFilterWizardPage7::validatePage()
{
    using Depth = FilterWizardAnswers::Depth;
    // Anything other than the first two buttons counts as the whole site.
    if (m_rootPageOnly->isChecked())
        m_answers.depth = Depth::RootPageOnly;
    else if (m_topLevelPages->isChecked())
        m_answers.depth = Depth::TopLevelPages;
    else
        m_answers.depth = Depth::WholeSite;
    return true;
}

CFilterWizardPage9::CFilterWizardPage9(const FilterWizardAnswers& answers)
    : m_answers(answers), m_tree(new FilterTreeWidget(this))
{
    setTitle(QStringLiteral("Finished!"));
    m_tree->setObjectName(QStringLiteral("builtTree"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Press Finish to make this filter the current one and to save it under "
                                           "the name you entered. It will be:"),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addWidget(m_tree, 1);
}

// The tree is built from the answers as they stand now, so that going back and changing
// one shows its effect here.
void CFilterWizardPage9::initializePage()
{
    // Rebuilt from the shared answers each time, so m_preview reflects whatever earlier pages
    // wrote when they were last left forwards.
    buildWizardFilter(m_preview, m_answers);
    // Opens every node of the preview, whatever marks buildWizardFilter left.
    m_tree->showWholeTree(m_preview.root());
}

} // namespace vorrabine
