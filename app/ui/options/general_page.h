#pragma once

#include "app/ui/options/options_page.h"

class QFontComboBox;
class QLineEdit;

namespace vorrabine {

class OptionsChoosers;

// "General": user agent, log file, information entries, cookies, the views' font. The
// modem dial option is not shown: this platform has no modem connection, and its bit
// stays as stored.
class CGeneralPage : public COptionsPage {
    Q_OBJECT
public:
    static constexpr int UserAgent = 1120;
    static constexpr int Presets = 1013;
    static constexpr int LogFile = 1069;
    static constexpr int LogFolder = 1087;
    static constexpr int ShowInfo = 1106;
    static constexpr int FontSize = 1130;
    static constexpr int FontFace = 1086;
    // Controls of this program's own, numbered after the others.
    static constexpr int CookieFile = 1200;
    static constexpr int CookieFileChooser = 1201;

    explicit CGeneralPage(OptionsChoosers& choosers, QWidget* parent = nullptr);

    void fill(const OptionsValues& values) override;
    void collect(OptionsValues& values) const override;

private:
    void choosePreset();
    void chooseLogFolder();
    void chooseCookieFile();

    OptionsChoosers& m_choosers;
    QLineEdit* m_userAgent;
    QLineEdit* m_logFile;
    QLineEdit* m_cookieFile;
    BoundedNumberBox* m_fontSize;
    QFontComboBox* m_fontFace;
};

} // namespace vorrabine
