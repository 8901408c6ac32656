#pragma once

#include "app/first_run_notices.h"

class QWidget;

namespace vorrabine {

// The product's web site, where the About box and the release announcement lead.
inline constexpr const char* HomePageAddress = "https://vorrabine.tallmoor.example/";

// "About Vorrabine": the icon, the version, the links, the licence text and "&Continue".
void ShowAboutBox(QWidget* parent);
// "Vorrabine - Conditions of Use" with its single button of assent.
void ShowConditionsOfUse(QWidget* parent);

// The notices a new version shows once: the About box, then the conditions of use.
class FirstRunDialogs : public FirstRunNotices {
public:
    void show() override;
    void warnOldBrowser() override;
};

} // namespace vorrabine
