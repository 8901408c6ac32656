/*
 * Builds the Security page: a site account and a proxy account, plus the proxy server, a
 * prompt-for-password flag and a CA certificate file. Each account is a user-name field with a
 * password button. Passwords never pass through a field; enterPassword keeps the one typed in the
 * account's newPassword, and fill and collect carry it between the values and the page. The
 * button's caption tells whether a new password is held, and updateEnabled enables the button only
 * while its user name is non-empty.
 */
#include "app/ui/options/security_page.h"

#include "app/ui/options/options_choosers.h"
#include "resources/string_table.h"
#include "views/view_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorrabine {
namespace {

constexpr int ChangeSitePasswordText = 31009;
constexpr int ChangeProxyPasswordText = 31010;
constexpr int SetSitePasswordText = 31109;
constexpr int SetProxyPasswordText = 31110;

} // namespace

// Both accounts start with no new password until fill copies one from the values.
CSecurityPage::CSecurityPage(OptionsChoosers& choosers, QWidget* parent)
    : COptionsPage(QStringLiteral("Security"), parent),
      m_choosers(choosers),
      m_site{numbered(new QLineEdit(this), UserName), numbered(new QPushButton(this), SitePassword),
             SetSitePasswordText, ChangeSitePasswordText, std::nullopt},
      m_proxy{numbered(new QLineEdit(this), ProxyUserName), numbered(new QPushButton(this), ProxyPassword),
              SetProxyPasswordText, ChangeProxyPasswordText, std::nullopt},
      m_proxyServer(numbered(new QLineEdit(this), ProxyServer)),
      m_caCertificateFile(numbered(new QLineEdit(this), CaCertificateFile))
{
    auto* layout = new QVBoxLayout(this);
    // Takes the account by reference; the lambdas connected below keep that reference, which stays
    // valid because it names a member of this page.
    auto addGroup = [this, layout](const QString& title, const QString& label, Account& account) {
        account.userName->setMaxLength(static_cast<int>(Settings::MaxUserNameLength));
        auto* group = new QGroupBox(title, this);
        auto* grid = new QGridLayout(group);
        // The proxy's group names the proxy first, then who logs in to it.
        const int first = &account == &m_proxy ? 1 : 0;
        if (first > 0) {
            // Empty: the proxy the environment names (http_proxy and the like), if any.
            auto* serverCaption = new QLabel(QStringLiteral("Proxy Ser&ver:"), group);
            serverCaption->setBuddy(m_proxyServer);
            m_proxyServer->setPlaceholderText(QStringLiteral("host:port"));
            grid->addWidget(serverCaption, 0, 0);
            grid->addWidget(m_proxyServer, 0, 1);
        }
        auto* caption = new QLabel(label, group);
        caption->setBuddy(account.userName);
        grid->addWidget(caption, first, 0);
        grid->addWidget(account.userName, first, 1);
        // The password button sits under the user name, in the next row.
        grid->addWidget(account.button, first + 1, 1, Qt::AlignRight);
        layout->addWidget(group);
        connect(account.button, &QPushButton::clicked, this, [this, &account] { enterPassword(account); });
        connect(account.userName, &QLineEdit::textChanged, this, [this, &account](const QString& text) {
            // An emptied user name takes the password typed for it along.
            if (text.isEmpty() && account.newPassword) {
                account.newPassword.reset();
                showButtonText(account);
            }
            updateEnabled();
        });
        // Sets the first caption before fill runs.
        showButtonText(account);
    };
    addGroup(QStringLiteral("Internet Authorisation"), QStringLiteral("&Username:"), m_site);
    addGroup(QStringLiteral("Proxy Authorisation"), QStringLiteral("User&name:"), m_proxy);
    // The prompt flag is the page's only flag box, so it is the only control the base fills and
    // collects here.
    layout->addWidget(addFlagBox(PromptForPassword, QStringLiteral("&Prompt for password if these aren't valid."),
                                 Settings::promptForPassword));

    auto* certificates = new QGroupBox(QStringLiteral("Certificates"), this);
    auto* certificateRow = new QHBoxLayout(certificates);
    auto* certificateCaption = new QLabel(QStringLiteral("CA Certificate &File:"), certificates);
    certificateCaption->setBuddy(m_caCertificateFile);
    m_caCertificateFile->setToolTip(QStringLiteral("Certificate authorities (a PEM file) trusted besides the "
                                                   "system's, for sites and proxies with certificates of their own."));
    auto* browse = numbered(new QPushButton(QStringLiteral("B&rowse..."), certificates), CaCertificateChooser);
    connect(browse, &QPushButton::clicked, this, &CSecurityPage::chooseCertificateFile);
    certificateRow->addWidget(certificateCaption);
    certificateRow->addWidget(m_caCertificateFile, 1);
    certificateRow->addWidget(browse);
    layout->addWidget(certificates);
    layout->addStretch();
}

void CSecurityPage::fill(const OptionsValues& values)
{
    m_site.userName->setText(QString::fromStdString(values.userName));
    m_proxy.userName->setText(QString::fromStdString(values.proxyUserName));
    m_proxyServer->setText(QString::fromStdString(values.proxyServer));
    m_caCertificateFile->setText(QString::fromStdString(values.caCertificateFile));
    // Assigned after the user names are set, because setting an empty name can clear a password
    // through the textChanged handler; this line restores what the values hold.
    m_site.newPassword = values.newPassword;
    m_proxy.newPassword = values.newProxyPassword;
    showButtonText(m_site);
    showButtonText(m_proxy);
    // The base fill runs updateEnabled, which reads the user names set above.
    COptionsPage::fill(values);
}

void CSecurityPage::collect(OptionsValues& values) const
{
    COptionsPage::collect(values);
    values.userName = m_site.userName->text().toStdString();
    values.proxyUserName = m_proxy.userName->text().toStdString();
    // The server and certificate path lose surrounding spaces; the user names are kept as typed.
    values.proxyServer = m_proxyServer->text().trimmed().toStdString();
    values.caCertificateFile = m_caCertificateFile->text().trimmed().toStdString();
    values.newPassword = m_site.newPassword;
    values.newProxyPassword = m_proxy.newPassword;
}

void CSecurityPage::updateEnabled()
{
    // A password button can be used only while its user name is non-empty.
    enableControl(SitePassword, !m_site.userName->text().isEmpty());
    enableControl(ProxyPassword, !m_proxy.userName->text().isEmpty());
}

void CSecurityPage::enterPassword(Account& account)
{
    std::optional<std::string> typed = m_choosers.enterPassword(this);
    // No result from the chooser leaves the held password as it was.
    if (!typed)
        return;
    // An empty password counts as none.
    if (typed->empty())
        account.newPassword.reset();
    else
        account.newPassword = std::move(typed);
    showButtonText(account);
}

void CSecurityPage::chooseCertificateFile()
{
    // A chooser result replaces the path; no result keeps it.
    if (const std::optional<QString> file = m_choosers.chooseCertificateFile(this, m_caCertificateFile->text()))
        m_caCertificateFile->setText(*file);
}

void CSecurityPage::showButtonText(const Account& account)
{
    // With a new password held the button offers to change it, otherwise to set it.
    account.button->setText(ViewText(LoadString(account.newPassword ? account.changeText : account.setText)));
}

} // namespace vorrabine
