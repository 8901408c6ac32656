/*
 * Builds the tabbed options dialog over a copy of the values, one page per tab. It copies the
 * pages' controls back into that copy only when OK finds every page within its limits.
 * m_currentPage holds the page on view; pageChanging and accept read it, and showRefusal resets it
 * after switching back to a refused page without signals. done stores the current tab whether the
 * dialog ends with OK or with Cancel.
 */
#include "app/ui/options/options_dlg.h"

#include "app/settings_store.h"
#include "app/ui/options/general_page.h"
#include "app/ui/options/getright_page.h"
#include "app/ui/options/save_page.h"
#include "app/ui/options/security_page.h"
#include "app/ui/options/threads_page.h"
#include "platform/registry_store.h"
#include "resources/string_table.h"
#include "views/view_text.h"

#include <QDialogButtonBox>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vorrabine {
namespace {

constexpr int TitleText = 31080;

} // namespace

COptionsDlg::COptionsDlg(const OptionsValues& values, OptionsDialogSetup setup, QWidget* parent)
    : QDialog(parent), m_setup(std::move(setup)), m_values(values), m_tabs(new QTabWidget(this))
{
    setWindowTitle(ViewText(LoadString(TitleText)));
    m_pages.push_back(new CGeneralPage(m_setup.choosers, m_tabs));
    m_pages.push_back(new CSavePage(m_setup.choosers, m_setup.fileTypes, m_tabs));
    m_pages.push_back(new CThreadsPage(m_setup.choosers, m_tabs));
    m_pages.push_back(new CSecurityPage(m_setup.choosers, m_tabs));
    // The function may be empty, so it is tested before it is called; an empty one adds no
    // GetRight page.
    if (m_setup.getRightInstalled && m_setup.getRightInstalled())
        m_pages.push_back(new CGetRightPage(m_tabs));
    for (COptionsPage* page : m_pages) {
        page->fill(m_values);
        m_tabs->addTab(page, page->caption());
    }

    // A stored tab outside the pages is ignored: with four pages, a stored 4 fails the count test
    // and the first tab stays on view.
    const auto lastTab = static_cast<int>(m_setup.store.readNumber(settings_value::Section, LastTabValue, 0));
    if (lastTab >= 0 && lastTab < m_tabs->count())
        m_tabs->setCurrentIndex(lastTab);
    m_currentPage = m_tabs->currentIndex();
    // Connected only after the restore, so opening on the last tab does not pass through
    // pageChanging.
    connect(m_tabs, &QTabWidget::currentChanged, this, &COptionsDlg::pageChanging);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptionsDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

COptionsPage* COptionsDlg::page(const QString& caption) const
{
    for (COptionsPage* page : m_pages) {
        if (page->caption() == caption)
            return page;
    }
    return nullptr;
}

// A page with a number out of its limits is not left.
void COptionsDlg::pageChanging(int index)
{
    if (index == m_currentPage)
        return;
    // currentChanged reports only the new index, so the page being left comes from m_currentPage.
    COptionsPage* leaving = m_pages[static_cast<std::size_t>(m_currentPage)];
    if (!leaving->inLimits()) {
        showRefusal(*leaving);
        return;
    }
    m_currentPage = index;
}

void COptionsDlg::showRefusal(COptionsPage& page)
{
    {
        // The blocker keeps this switch back from reaching pageChanging a second time.
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentWidget(&page);
    }
    m_currentPage = m_tabs->currentIndex();
    (void)page.validate(m_setup.prompt);
}

void COptionsDlg::accept()
{
    // The page on view first, then the others.
    std::vector<COptionsPage*> order{m_pages[static_cast<std::size_t>(m_currentPage)]};
    for (COptionsPage* page : m_pages) {
        if (page != order.front())
            order.push_back(page);
    }
    // The first page out of limits stops OK and the dialog stays open; no page is collected until
    // all pass.
    for (COptionsPage* page : order) {
        if (!page->inLimits()) {
            showRefusal(*page);
            return;
        }
    }
    for (const COptionsPage* page : m_pages)
        page->collect(m_values);
    QDialog::accept();
}

void COptionsDlg::done(int result)
{
    (void)m_setup.store.writeNumber(settings_value::Section, LastTabValue,
                                    static_cast<std::uint32_t>(m_tabs->currentIndex()));
    QDialog::done(result);
}

} // namespace vorrabine
