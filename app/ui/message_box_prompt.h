#pragma once

#include "app/message_prompt.h"

class QWidget;

namespace vorrabine {

// The engine's questions and messages as modal message boxes over the main window.
class MessageBoxPrompt : public MessagePrompt {
public:
    void setParent(QWidget* parent) { m_parent = parent; }
    Button showMessage(std::string_view text, Icon icon, Buttons buttons) override;

private:
    QWidget* m_parent = nullptr;
};

} // namespace vorrabine
