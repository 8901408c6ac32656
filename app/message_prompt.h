#pragma once

#include <string_view>

namespace vorrabine {

// A message box as the engine asks for one: the window side shows it, headless runs
// answer at once.
class MessagePrompt {
public:
    enum class Icon { Information, Warning, Error, Question };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Button { Ok, Cancel, Yes, No };

    virtual ~MessagePrompt() = default;
    // The button the user chose.
    virtual Button showMessage(std::string_view text, Icon icon, Buttons buttons) = 0;
};

// Answers every message with the first button of its set (OK or Yes) without showing it.
class HeadlessMessagePrompt : public MessagePrompt {
public:
    Button showMessage(std::string_view, Icon, Buttons buttons) override
    {
        return buttons == Buttons::Ok || buttons == Buttons::OkCancel ? Button::Ok : Button::Yes;
    }
};

} // namespace vorrabine
