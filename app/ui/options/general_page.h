#pragma once

#include "app/ui/options/options_page.h"

class QFontComboBox;
class QLineEdit;

namespace vorrabine {

class OptionsChoosers;

// "General": modem dial, user agent, log file, information entries, the views' font.
class CGeneralPage : public COptionsPage {
    Q_OBJECT
public:
    static constexpr int AutoDial = 1008;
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

    CGeneralPage(OptionsChoosers& choosers, bool modemConnection, QWidget* parent = nullptr);

    void fill(const OptionsValues& values) override;
    void collect(OptionsValues& values) const override;
    void updateEnabled() override;

private:
    void choosePreset();
    void chooseLogFolder();
    void chooseCookieFile();

    OptionsChoosers& m_choosers;
    bool m_modemConnection;
    QLineEdit* m_userAgent;
    QLineEdit* m_logFile;
    QLineEdit* m_cookieFile;
    BoundedNumberBox* m_fontSize;
    QFontComboBox* m_fontFace;
};

} // namespace vorrabine
