#include "crawl/relative_reference.h"

#include <cctype>
#include <cstddef>

namespace vorrabine {

namespace {

constexpr std::string_view FileScheme = "file://";

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool startsWithFileScheme(std::string_view path)
{
    if (path.size() < FileScheme.size())
        return false;
    for (std::size_t i = 0; i < FileScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(path[i])) != FileScheme[i])
            return false;
    }
    return true;
}

} // namespace

// Local paths here are already absolute file paths (or both relative to the same save
// folder), so resolving the to path against the from path only has to drop a "file://"
// prefix. Names are compared case-sensitively: on this file system "Host" and "host" are
// two folders.
std::string RelativeReference(std::string_view from, std::string_view to)
{
    if (from.empty())
        return std::string(to);
    if (startsWithFileScheme(to))
        to.remove_prefix(FileScheme.size());

    std::size_t lastCommon = std::string_view::npos;
    for (std::size_t i = 0; i < from.size(); ++i) {
        const char a = from[i];
        const char b = i < to.size() ? to[i] : '\0';
        if (isSeparator(a) && isSeparator(b)) {
            lastCommon = i;
            continue;
        }
        if (a != b)
            break;
    }
    if (lastCommon == std::string_view::npos)
        return std::string(to);

    std::string prefix;
    for (std::size_t i = lastCommon + 1; i < from.size(); ++i) {
        if (!isSeparator(from[i]))
            continue;
        if (!prefix.empty())
            prefix += '/';
        prefix += "..";
    }
    if (prefix.empty())
        return std::string(to.substr(lastCommon + 1));
    prefix += to.substr(lastCommon);
    return prefix;
}

} // namespace vorrabine
