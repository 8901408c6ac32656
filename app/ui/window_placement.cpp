/*
 * Turns a WindowPlacement into a text of ten comma-separated numbers and reads one back. text
 * writes the normal rectangle as left, top, right and bottom, with right and bottom exclusive.
 * ParseWindowPlacement reads the numbers in the same order and turns them back into a width and a
 * height.
 */
#include "app/ui/window_placement.h"

#include <charconv>
#include <cstdio>

namespace vorrabine {

std::string WindowPlacement::text() const
{
    // Ten numbers of at most 11 characters each, plus nine ", " separators, take 128 characters,
    // which fits in 160.
    char buffer[160];
    // The edges are exclusive: QRect(10, 20, 800, 600) is written as "10, 20, 810, 620".
    std::snprintf(buffer, sizeof buffer, "%u, %u, %d, %d, %d, %d, %d, %d, %d, %d", flags, showState, minX, minY, maxX,
                  maxY, normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height());
    return buffer;
}

std::optional<WindowPlacement> ParseWindowPlacement(std::string_view text)
{
    long long numbers[10];
    const char* at = text.data();
    const char* end = text.data() + text.size();
    // Any run of spaces and commas may come before each number, and text after the tenth number is
    // ignored. from_chars accepts a leading '-' but not '+'. The limit of ±1000000 keeps the later
    // casts to int within range.
    for (long long& number : numbers) {
        while (at < end && (*at == ' ' || *at == ','))
            ++at;
        const auto [next, error] = std::from_chars(at, end, number);
        if (error != std::errc() || number < -1000000 || number > 1000000)
            return std::nullopt;
        at = next;
    }
    WindowPlacement placement;
    // The flags and the show state become unsigned values, so negative numbers are refused.
    if (numbers[0] < 0 || numbers[1] < 0)
        return std::nullopt;
    placement.flags = static_cast<unsigned>(numbers[0]);
    placement.showState = static_cast<unsigned>(numbers[1]);
    placement.minX = static_cast<int>(numbers[2]);
    placement.minY = static_cast<int>(numbers[3]);
    placement.maxX = static_cast<int>(numbers[4]);
    placement.maxY = static_cast<int>(numbers[5]);
    const int left = static_cast<int>(numbers[6]);
    const int top = static_cast<int>(numbers[7]);
    const int right = static_cast<int>(numbers[8]);
    const int bottom = static_cast<int>(numbers[9]);
    // An empty or inverted rectangle is refused; for example left 10 with right 10 gives width 0,
    // so the text yields nothing.
    if (right <= left || bottom <= top)
        return std::nullopt;
    placement.normal = QRect(left, top, right - left, bottom - top);
    return placement;
}

} // namespace vorrabine
