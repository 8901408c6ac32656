#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorrabine {

// The shared font of the link views.
struct ViewFont {
    std::string faceName;
    std::uint32_t pointSize = 0;
};

// Reaches the views' shared font; the window side implements it.
class FontHook {
public:
    virtual ~FontHook() = default;
    // Nothing while no font has been created.
    virtual std::optional<ViewFont> viewFont() const = 0;
    // Creates the font, replaces the old one and tells the views to take it.
    virtual void setViewFont(const ViewFont& font) = 0;
};

} // namespace vorrabine
