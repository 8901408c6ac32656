#pragma once

#include "app/ui/options/options_values.h"

#include <QDialog>

#include <functional>
#include <vector>

class QTabWidget;

namespace vorrabine {

class COptionsPage;
class KnownFileTypes;
class MessagePrompt;
class OptionsChoosers;
class RegistryStore;

// What the dialog is built with.
struct OptionsDialogSetup {
    MessagePrompt& prompt;                   // the range messages
    OptionsChoosers& choosers;               // folder, file, password and preset dialogs
    KnownFileTypes& fileTypes;               // the types the Save page offers
    RegistryStore& store;                    // "Last Tab"
    std::function<bool()> getRightInstalled; // adds the GetRight page when true
};

// "Vorrabine Options": the tabbed sheet of the General, Save, Threads, Security and,
// with GetRight installed, GetRight pages, with OK and Cancel. It opens on the page used
// last; a number out of its limits keeps the page and the dialog open.
class COptionsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr std::string_view LastTabValue = "Last Tab";

    COptionsDlg(const OptionsValues& values, OptionsDialogSetup setup, QWidget* parent = nullptr);

    // The pages' values after OK.
    const OptionsValues& values() const { return m_values; }

    QTabWidget& tabs() { return *m_tabs; }
    // The page with that caption, or null.
    COptionsPage* page(const QString& caption) const;

    void accept() override;
    void done(int result) override;

private:
    void pageChanging(int index);
    // Shows the page, the range message, and the field that is out of its limits.
    void showRefusal(COptionsPage& page);

    OptionsDialogSetup m_setup;
    OptionsValues m_values;
    QTabWidget* m_tabs;
    std::vector<COptionsPage*> m_pages;
    int m_currentPage = 0;
};

} // namespace vorrabine
