#pragma once

#include "app/first_run_notices.h"

class QWidget;

namespace vorrabine {

// "About Vorrabine": the icon, the version, the links, the licence text and "&Continue".
void ShowAboutBox(QWidget* parent);
// "Vorrabine - Conditions of Use" with its single button of assent.
void ShowConditionsOfUse(QWidget* parent);

// The notices a new version shows once: the About box, then the conditions of use.
class FirstRunDialogs : public FirstRunNotices {
public:
    void show() override;
};

} // namespace vorrabine
