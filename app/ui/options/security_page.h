#pragma once

#include "app/ui/options/options_page.h"

#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace vorrabine {

class OptionsChoosers;

// "Security": user names and new passwords for sites and the proxy, the proxy itself and
// the certificate authorities trusted besides the system's. A password typed here is
// kept only until the dialog closes and never shown.
class CSecurityPage : public COptionsPage {
    Q_OBJECT
public:
    static constexpr int UserName = 1121;
    static constexpr int SitePassword = 1104;
    static constexpr int ProxyUserName = 1091;
    static constexpr int ProxyPassword = 1105;
    static constexpr int PromptForPassword = 1090;
    // Controls of this program's own, numbered after the others.
    static constexpr int ProxyServer = 1203;
    static constexpr int CaCertificateFile = 1204;
    static constexpr int CaCertificateChooser = 1205;

    CSecurityPage(OptionsChoosers& choosers, QWidget* parent = nullptr);

    void fill(const OptionsValues& values) override;
    void collect(OptionsValues& values) const override;
    void updateEnabled() override;

private:
    // One user name with its password button.
    struct Account {
        QLineEdit* userName = nullptr;
        QPushButton* button = nullptr;
        int setText = 0;
        int changeText = 0;
        std::optional<std::string> newPassword;
    };
    void enterPassword(Account& account);
    void chooseCertificateFile();
    void showButtonText(const Account& account);

    OptionsChoosers& m_choosers;
    Account m_site;
    Account m_proxy;
    QLineEdit* m_proxyServer;
    QLineEdit* m_caCertificateFile;
};

} // namespace vorrabine
