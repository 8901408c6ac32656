#pragma once

#include <QString>

#include <string_view>

namespace vorrabine {

// A text of the engine or the string table (UTF-8) as the windows show it.
inline QString ViewText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace vorrabine
