#pragma once

#include "app/ui/options/options_values.h"

#include <functional>

namespace vorrabine {

class FontHook;

// Where confirmed options go.
struct OptionsTarget {
    Settings& settings;
    // The views' font; none: the font stays in the settings' own fields.
    FontHook* font = nullptr;
    // Writes the whole set to the store.
    std::function<void()> saveSettings;
    // Opens the log file the settings name (again, when it is the same one), or closes it
    // when they name none.
    std::function<void()> reopenLogFile;
};

// Copies the values of a confirmed dialog into the settings in the fixed order: the
// General and Threads choices, the Save choices, names and GetRight, the font, the
// credentials (a new one only for a password typed in the dialog), the numbers; then
// the settings are saved, the log file follows them, and last the power action (which
// reaches the store at the next save).
void ApplyOptions(const OptionsValues& values, OptionsTarget& target);

} // namespace vorrabine
