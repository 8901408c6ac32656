// Opens the Select Filter dialog and the filter wizard's pages of skipped words, file
// types and the finished tree over settings of their own and writes a picture of each
// into the folder given.
//   filter_dialogs_screenshots FOLDER
#include "app/ui/filter_wizard_sheet.h"
#include "app/ui/select_filter_dialog.h"
#include "filters/saved_filters.h"
#include "output/known_file_types.h"
#include "platform/registry_store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <cstdio>

using namespace vorrabine;

namespace {

bool show(QWidget& window)
{
    // Returns whether the window was exposed within QTest's default timeout; callers stop with
    // exit code 1 otherwise.
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

bool save(QWidget& window, const QString& path)
{
    // Let the window settle on its final size before taking the picture.
    QTest::qWait(300);
    return window.grab().save(path);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Exactly one argument, the output folder, is accepted; anything else prints usage and returns
    // 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: filter_dialogs_screenshots FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    RegistryStore registry;
    RegistrySavedFilterStore store(registry);
    // Five saved filters with the same tree text give the Select Filter list rows to show; any
    // failed write ends the program with 1.
    for (const char* name : {"Site only", "Small pages", "Pictures", "archive", "News (no cgi)"})
        if (!store.writeText(SavedFiltersSection, name, "{9;0;1{6;3;1}}"))
            return 1;

    CSelectFilterDlg select(store);
    // The second row is selected so the picture shows a highlighted entry.
    select.list().item(1)->setSelected(true);
    if (!show(select) || !save(select, folder + QStringLiteral("/select-filter.png")))
        return 1;
    select.close();

    KnownFileTypes types(registry);
    (void)types.add("application/pdf");
    (void)types.add("text/css");
    CFilterWizardSheet wizard(types, QStringLiteral("text/html;image/gif;image/jpeg"));
    if (!show(wizard))
        return 1;
    wizard.findChild<QLineEdit*>(QStringLiteral("name"))->setText(QStringLiteral("Pictures and pages"));
    // Presses Next until the wizard reaches the wanted page, giving up after Finished presses so
    // that a page it can never reach does not loop for ever.
    auto goTo = [&wizard](int page) {
        for (int step = 0; step < CFilterWizardSheet::Finished && wizard.currentId() != page; ++step)
            wizard.next();
    };
    goTo(CFilterWizardSheet::SkipWords);
    auto* phrase = wizard.findChild<QLineEdit*>(QStringLiteral("phrase"));
    // Each word is typed into the phrase field and added with the Add button, as a person would do
    // it.
    for (const char* word : {"cgi-bin", "logout"}) {
        phrase->setText(QString::fromLatin1(word));
        wizard.findChild<QAbstractButton*>(QStringLiteral("add"))->click();
    }
    if (!save(wizard, folder + QStringLiteral("/wizard-page4.png")))
        return 1;
    goTo(CFilterWizardSheet::FileTypes);
    // Picks the option that limits the download to the chosen types before the picture is taken.
    wizard.findChild<QAbstractButton*>(QStringLiteral("selectedTypes"))->click();
    if (!save(wizard, folder + QStringLiteral("/wizard-page6.png")))
        return 1;
    goTo(CFilterWizardSheet::Finished);
    if (!save(wizard, folder + QStringLiteral("/wizard-page9.png")))
        return 1;
    return 0;
}
