/*
 * Builds the General options page: user agent, log file, information-entries flag, cookie file and
 * view font. The constructor numbers each control with the page's IDs and lays them out. fill
 * loads an OptionsValues into the fields before the base class fills in its own part. collect lets
 * the base class write first and then adds the text and font fields. The three buttons open
 * choosers through the injected OptionsChoosers, and the result is written into the field only
 * when a value comes back.
 */
#include "app/ui/options/general_page.h"

#include "app/ui/options/bounded_number_box.h"
#include "app/ui/options/options_choosers.h"
#include "resources/string_table.h"
#include "views/view_text.h"

#include <QCheckBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorrabine {
namespace {

// Passed to LoadString to get the title of the log folder dialog.
constexpr int LogFolderTitle = 31059;
// Appended to the chosen folder, so choosing a folder always sets the log path to this file inside
// it.
constexpr const char* LogFileName = "vorrabine.log";

} // namespace

CGeneralPage::CGeneralPage(OptionsChoosers& choosers, QWidget* parent)
    : COptionsPage(QStringLiteral("General"), parent),
      m_choosers(choosers),
      m_userAgent(numbered(new QLineEdit(this), UserAgent)),
      m_logFile(numbered(new QLineEdit(this), LogFile)),
      m_cookieFile(numbered(new QLineEdit(this), CookieFile)),
      m_fontSize(addNumberBox(FontSize, 0, static_cast<int>(Settings::MaxFontSize))),
      m_fontFace(numbered(new QFontComboBox(this), FontFace))
{
    // Typed text is cut at the lengths the settings declare.
    m_userAgent->setMaxLength(static_cast<int>(Settings::MaxUserAgentLength));
    m_logFile->setMaxLength(static_cast<int>(Settings::MaxLogFileLength));
    auto* presets =
        numbered(new QPushButton(QStringLiteral("&Predefined browser user-agent strings..."), this), Presets);
    auto* logFolder = numbered(new QPushButton(QStringLiteral("&..."), this), LogFolder);
    connect(presets, &QPushButton::clicked, this, &CGeneralPage::choosePreset);
    connect(logFolder, &QPushButton::clicked, this, &CGeneralPage::chooseLogFolder);
    // The page itself never reads or writes this box; it is handed to the flag-box handling in
    // COptionsPage.
    QCheckBox* showInfo =
        addFlagBox(ShowInfo, QStringLiteral("&Show non-fatal/information log entries"), Settings::showInfoEntries);

    auto* layout = new QVBoxLayout(this);
    auto* agentLabel = new QLabel(QStringLiteral("&User-Agent String:"), this);
    agentLabel->setBuddy(m_userAgent);
    layout->addWidget(agentLabel);
    layout->addWidget(m_userAgent);
    auto* presetRow = new QHBoxLayout;
    presetRow->addStretch();
    presetRow->addWidget(presets);
    layout->addLayout(presetRow);

    auto* logLabel = new QLabel(QStringLiteral("&Log File:"), this);
    logLabel->setBuddy(m_logFile);
    layout->addWidget(logLabel);
    auto* logRow = new QHBoxLayout;
    logRow->addWidget(m_logFile, 1);
    logRow->addWidget(logFolder);
    layout->addLayout(logRow);
    layout->addWidget(showInfo);

    // Cookies exported from a browser let a crawl in where the browser is logged in.
    auto* cookieLabel = new QLabel(QStringLiteral("&Cookie File (cookies.txt):"), this);
    cookieLabel->setBuddy(m_cookieFile);
    layout->addWidget(cookieLabel);
    auto* cookieChooser = numbered(new QPushButton(QStringLiteral("..."), this), CookieFileChooser);
    connect(cookieChooser, &QPushButton::clicked, this, &CGeneralPage::chooseCookieFile);
    auto* cookieRow = new QHBoxLayout;
    cookieRow->addWidget(m_cookieFile, 1);
    cookieRow->addWidget(cookieChooser);
    layout->addLayout(cookieRow);

    auto* fontRow = new QHBoxLayout;
    auto* fontLabel = new QLabel(QStringLiteral("Font:"), this);
    fontLabel->setBuddy(m_fontFace);
    fontRow->addWidget(fontLabel);
    fontRow->addWidget(m_fontFace, 1);
    fontRow->addWidget(m_fontSize);
    fontRow->addWidget(new QLabel(QStringLiteral("pt"), this));
    layout->addLayout(fontRow);
    layout->addStretch();
}

void CGeneralPage::fill(const OptionsValues& values)
{
    m_userAgent->setText(QString::fromStdString(values.userAgent));
    m_logFile->setText(QString::fromStdString(values.logFile));
    m_cookieFile->setText(QString::fromStdString(values.cookieFile));
    m_fontFace->setCurrentFont(QFont(QString::fromStdString(values.font.faceName)));
    m_fontSize->setNumber(static_cast<int>(values.font.pointSize));
    // Here the base class fills after the fields, while collect calls it before them.
    COptionsPage::fill(values);
}

void CGeneralPage::collect(OptionsValues& values) const
{
    COptionsPage::collect(values);
    values.userAgent = m_userAgent->text().toStdString();
    values.logFile = m_logFile->text().toStdString();
    // Only the cookie path is trimmed; the agent and the log file are stored as typed.
    values.cookieFile = m_cookieFile->text().trimmed().toStdString();
    values.font.faceName = m_fontFace->currentText().toStdString();
    // An empty size box is stored as 0.
    values.font.pointSize = static_cast<std::uint32_t>(m_fontSize->number().value_or(0));
}

void CGeneralPage::choosePreset()
{
    // Cancel keeps the text; OK puts the chosen agent in, even an empty one.
    if (const std::optional<QString> agent = m_choosers.chooseUserAgent(this))
        m_userAgent->setText(*agent);
}

void CGeneralPage::chooseLogFolder()
{
    const std::optional<QString> folder =
        m_choosers.chooseFolder(this, ViewText(LoadString(LogFolderTitle)), m_logFile->text());
    if (!folder)
        return;
    QString path = *folder;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    m_logFile->setText(path + QLatin1String(LogFileName));
}

void CGeneralPage::chooseCookieFile()
{
    // Cancel leaves the cookie path unchanged.
    if (const std::optional<QString> file = m_choosers.chooseCookieFile(this, m_cookieFile->text()))
        m_cookieFile->setText(*file);
}

} // namespace vorrabine
