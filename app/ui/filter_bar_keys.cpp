#include "app/ui/filter_bar_keys.h"

#include <QKeyEvent>

namespace vorrabine {

FilterBarKey FilterBarKeyOf(const QKeyEvent& event)
{
    // The keypad's Enter comes with the keypad mark; it is the same key here.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    const int key = event.key();
    if (modifiers == Qt::NoModifier) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return FilterBarKey::Enter;
        if (key == Qt::Key_Delete)
            return FilterBarKey::Delete;
    }
    if (modifiers == Qt::ControlModifier && (key == Qt::Key_C || key == Qt::Key_Insert))
        return FilterBarKey::Copy;
    if ((modifiers == Qt::ControlModifier && key == Qt::Key_V)
        || (modifiers == Qt::ShiftModifier && key == Qt::Key_Insert))
        return FilterBarKey::Paste;
    return FilterBarKey::None;
}

} // namespace vorrabine
