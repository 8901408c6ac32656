#pragma once

class QKeyEvent;

namespace vorrabine {

// The keys the filter bar answers itself while it has the focus.
enum class FilterBarKey { None, Enter, Delete, Copy, Paste };

// Enter (either key), Delete, Ctrl+C or Ctrl+Insert, Ctrl+V or Shift+Insert.
FilterBarKey FilterBarKeyOf(const QKeyEvent& event);

} // namespace vorrabine
