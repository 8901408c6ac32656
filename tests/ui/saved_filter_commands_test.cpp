#include "app/ui/command_ids.h"
#include "app/ui/save_filter_dialog.h"
#include "app/ui/saved_filter_commands.h"
#include "app/ui/select_filter_dialog.h"
#include "app/vorrabine_doc.h"
#include "filters/filter_tree.h"
#include "filters/saved_filters.h"
#include "platform/registry_store.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/dialog_driving.h"
#include "tests/ui/window_fixture.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <memory>

using namespace vorrabine;
using namespace vorrabine::test;

namespace {

const std::string OverwriteQuestion = "This filter already exists - are you sure you want to overwrite it?";

} // namespace

class SavedFilterCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Each case has settings and a home folder of its own.
    void init()
    {
        m_config = std::make_unique<ScopedConfigHome>();
        m_desktop = std::make_unique<TempDir>();
        m_home = std::make_unique<ScopedEnvironment>("HOME", m_desktop->str());
        m_registry = std::make_unique<RegistryStore>();
        m_store = std::make_unique<RegistrySavedFilterStore>(*m_registry);
        m_tree = std::make_unique<FilterTree>();
        m_tree->buildDefaultTree();
        m_commands = std::make_unique<SavedFilterCommands>(nullptr, *m_store, *m_tree);
        m_commands->setPrompt(&m_prompt);
        m_prompt = AnsweringPrompt();
    }

    void cleanup()
    {
        m_commands.reset();
        m_tree.reset();
        m_store.reset();
        m_registry.reset();
        m_home.reset();
        m_desktop.reset();
        m_config.reset();
    }

    // The Save dialog refuses an empty name, asks before replacing a filter that holds a
    // text (No keeps it open for another name) and closes at once for a new name.
    void saveDialogAsksBeforeOverwriting()
    {
        QVERIFY(m_store->writeText(SavedFiltersSection, "Mine", "{9;0;1}"));
        QVERIFY(m_store->writeText(SavedFiltersSection, "Blank", ""));
        CSaveFilterDlg dialog(*m_store, &m_prompt);
        dialog.show();
        QVERIFY(!dialog.okButton().isEnabled());
        dialog.accept();
        QVERIFY(dialog.isVisible());

        dialog.setName(QStringLiteral("Mine"));
        QVERIFY(dialog.okButton().isEnabled());
        m_prompt.answer = MessagePrompt::Button::No;
        dialog.okButton().click();
        QCOMPARE(m_prompt.texts, std::vector<std::string>{OverwriteQuestion});
        QVERIFY(dialog.isVisible());

        m_prompt.answer = MessagePrompt::Button::Yes;
        dialog.okButton().click();
        QCOMPARE(m_prompt.texts.size(), std::size_t{2});
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // A name without a stored text (never saved, or saved empty) does not ask.
        for (const char* name : {"New", "Blank"}) {
            CSaveFilterDlg fresh(*m_store, &m_prompt);
            fresh.show();
            fresh.setName(QString::fromLatin1(name));
            fresh.okButton().click();
            QCOMPARE(fresh.result(), int(QDialog::Accepted));
        }
        QCOMPARE(m_prompt.texts.size(), std::size_t{2});
    }

    // Save proposes the last name, stores the tree's text under the chosen one and
    // remembers it; Cancel stores nothing.
    void saveStoresTheTreeAndRemembersTheName()
    {
        QVERIFY(rememberGeneralText(*m_store, LastFilterNameValue, "Earlier"));
        QString proposed;
        whenModal<CSaveFilterDlg>([&proposed](CSaveFilterDlg& dialog) {
            proposed = dialog.name();
            dialog.reject();
        });
        QVERIFY(!m_commands->save());
        QCOMPARE(proposed, QStringLiteral("Earlier"));
        QVERIFY(savedFilterNames(*m_store).empty());

        whenModal<CSaveFilterDlg>([](CSaveFilterDlg& dialog) {
            dialog.nameEdit().setText(QStringLiteral("Site only"));
            dialog.okButton().click();
        });
        QVERIFY(m_commands->save());
        QCOMPARE(savedFilterText(*m_store, "Site only"), std::string("{9;0;1}"));
        QCOMPARE(lastFilterName(*m_store), std::string("Site only"));
        QVERIFY(m_prompt.texts.empty());
    }

    // Deleting keeps the same list position selected, so deleting the last name leaves
    // nothing selected and OK and "Delete" disabled; Cancel has become "&Close".
    void deleteTheLastNameDisablesOkAndDelete()
    {
        for (const char* name : {"gamma", "alpha", "Beta"})
            QVERIFY(m_store->writeText(SavedFiltersSection, name, "{9;0;1}"));
        CSelectFilterDlg dialog(*m_store);
        dialog.show();
        QCOMPARE(listTexts(dialog.list()), (QStringList{"alpha", "Beta", "gamma"}));
        QVERIFY(!dialog.okButton().isEnabled());
        QVERIFY(!dialog.deleteButton().isEnabled());
        const QString cancelText = dialog.cancelButton().text();
        QVERIFY(cancelText != QStringLiteral("&Close"));

        dialog.list().item(1)->setSelected(true);
        QVERIFY(dialog.okButton().isEnabled());
        QVERIFY(dialog.deleteButton().isEnabled());
        dialog.deleteButton().click();
        QCOMPARE(listTexts(dialog.list()), (QStringList{"alpha", "gamma"}));
        QCOMPARE(dialog.selectedName(), QStringLiteral("gamma"));
        QVERIFY(dialog.okButton().isEnabled());
        QCOMPARE(dialog.cancelButton().text(), QStringLiteral("&Close"));
        QVERIFY(!savedFilterExists(*m_store, "Beta"));

        dialog.deleteButton().click();
        QCOMPARE(listTexts(dialog.list()), QStringList{"alpha"});
        QVERIFY(dialog.selectedName().isEmpty());
        QVERIFY(!dialog.okButton().isEnabled());
        QVERIFY(!dialog.deleteButton().isEnabled());
        QCOMPARE(savedFilterNames(*m_store), std::vector<std::string>{"alpha"});
    }

    // Load replaces the tree with the selected filter and remembers its name; Cancel
    // changes nothing.
    void loadReplacesTheTree()
    {
        const std::string wide = "{9;1;5{6;3;1}}";
        QVERIFY(m_store->writeText(SavedFiltersSection, "wide", wide));
        QVERIFY(m_store->writeText(SavedFiltersSection, "other", "{6;2;1}"));
        whenModal<CSelectFilterDlg>([](CSelectFilterDlg& dialog) { dialog.list().item(1)->setSelected(true); });
        QVERIFY(!m_commands->load());
        QCOMPARE(m_tree->writeTreeText(), std::string("{9;0;1}"));

        whenModal<CSelectFilterDlg>([](CSelectFilterDlg& dialog) {
            dialog.list().item(1)->setSelected(true);
            dialog.okButton().click();
        });
        QVERIFY(m_commands->load());
        QCOMPARE(m_tree->writeTreeText(), wide);
        QCOMPARE(lastFilterName(*m_store), std::string("wide"));
    }

    // Export writes every saved filter to the chosen file and Import brings them back
    // under the same names; both dialogs start in the home folder, later on the last file,
    // and a dialog without a file of its own opens in the folder last used.
    void exportAndImportRoundTrip()
    {
        const std::vector<std::pair<std::string, std::string>> filters = {
            {"Site only", "{9;0;1{6;3;1}}"}, {"Small pages", "{9;0;1{3;1{1;1,5120}}}"}, {"Pictures", "{4;image/gif}"}};
        for (const auto& [name, text] : filters)
            QVERIFY(m_store->writeText(SavedFiltersSection, name, text));
        const QString folder = QString::fromStdString(m_desktop->str() + "/exchange");
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/filters.txt");
        QStringList proposals;
        auto choose = [&](QWidget*, const QString& proposed) {
            proposals.append(proposed);
            return file;
        };
        auto cancel = [&](QWidget*, const QString& proposed) {
            proposals.append(proposed);
            return QString();
        };
        m_commands->setFileChoosers(choose, choose);

        m_commands->exportFilters();
        m_commands->exportFilters();
        // One line per filter, in the store's listing order.
        std::string lines;
        for (const std::string& name : savedFilterNames(*m_store))
            lines += name + "=" + savedFilterText(*m_store, name) + "\r\n";
        QCOMPARE(readFile(file.toStdString()), lines);
        QCOMPARE(savedFilterNames(*m_store).size(), filters.size());
        QCOMPARE(lastFilterExportPath(*m_store), file.toStdString());
        m_commands->setFileChoosers(cancel, cancel);
        m_commands->importFilters();

        // Another installation: settings of its own, the same export file.
        ScopedConfigHome otherInstallation;
        RegistryStore registry;
        RegistrySavedFilterStore store(registry);
        FilterTree tree;
        tree.buildDefaultTree();
        SavedFilterCommands commands(nullptr, store, tree);
        commands.setFileChoosers(choose, choose);
        QVERIFY(savedFilterNames(store).empty());
        commands.importFilters();
        commands.importFilters();
        for (const auto& [name, text] : filters)
            QCOMPARE(savedFilterText(store, name), text);
        QCOMPARE(savedFilterNames(store).size(), filters.size());
        QCOMPARE(lastFilterImportPath(store), file.toStdString());
        QCOMPARE(tree.writeTreeText(), std::string("{9;0;1}"));
        const QString home = QString::fromStdString(m_desktop->str());
        QCOMPARE(proposals, (QStringList{home, file, folder, home, file}));
    }

    // With nothing saved, Export says so and asks for no file.
    void exportWithoutSavedFilters()
    {
        bool asked = false;
        m_commands->setFileChoosers(
            [&asked](QWidget*, const QString&) {
                asked = true;
                return QString();
            },
            {});
        m_commands->exportFilters();
        QCOMPARE(m_prompt.texts, std::vector<std::string>{"There are no saved filters to export!"});
        QVERIFY(!asked);
        QVERIFY(lastFilterExportPath(*m_store).empty());
    }

    // The window's Load command replaces the document's tree.
    void windowLoadCommandReplacesTheDocumentsTree()
    {
        WindowFixture window;
        window.start();
        RegistryStore registry;
        RegistrySavedFilterStore store(registry);
        const std::string deep = "{9;0;1{6;3;1{3;1}}}";
        QVERIFY(store.writeText(SavedFiltersSection, "deep", deep));
        whenModal<CSelectFilterDlg>([](CSelectFilterDlg& dialog) {
            dialog.list().item(0)->setSelected(true);
            dialog.okButton().click();
        });
        window.frame().action(command::FilterLoad)->trigger();
        QCOMPARE(window.document().filter().writeTreeText(), deep);
        window.stop();
    }

private:
    std::unique_ptr<ScopedConfigHome> m_config;
    std::unique_ptr<TempDir> m_desktop;
    std::unique_ptr<ScopedEnvironment> m_home;
    std::unique_ptr<RegistryStore> m_registry;
    std::unique_ptr<RegistrySavedFilterStore> m_store;
    std::unique_ptr<FilterTree> m_tree;
    std::unique_ptr<SavedFilterCommands> m_commands;
    AnsweringPrompt m_prompt;
};

QTEST_MAIN(SavedFilterCommandsTest)
#include "saved_filter_commands_test.moc"
