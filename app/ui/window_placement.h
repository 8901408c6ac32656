#pragma once

#include <QRect>

#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// The main window's saved place: "%u, %u, %d, %d, %d, %d, %d, %d, %d, %d" with the
// placement flags, the show state, the minimised and maximised positions and the normal
// rectangle (left, top, right, bottom).
struct WindowPlacement {
    static constexpr unsigned ShowNormal = 1;
    static constexpr unsigned ShowMinimized = 2;
    static constexpr unsigned ShowMaximized = 3;

    unsigned flags = 0;
    unsigned showState = ShowNormal;
    int minX = -1;
    int minY = -1;
    int maxX = -1;
    int maxY = -1;
    QRect normal; // right and bottom are exclusive, as stored

    std::string text() const;
    bool maximized() const { return showState == ShowMaximized; }
};

// The placement in the text, or nothing unless all ten numbers can be read.
std::optional<WindowPlacement> ParseWindowPlacement(std::string_view text);

} // namespace vorrabine
