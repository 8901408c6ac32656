#pragma once

#include "crawl/link_sink.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// A URL handed to the sink, keeping the answer only when it changes the text.
// Used as is for URLs from style attributes, script text and Flash movies.
inline std::optional<std::string> rewriteFoundUrl(LinkSink& sink, std::string_view url, uint32_t addFlags)
{
    std::optional<std::string> replacement = sink.foundLink(url, addFlags);
    if (replacement && *replacement == url)
        return std::nullopt;
    return replacement;
}

// A value of an attribute, an @import, a url(...) or a Flash parameter: a reference to a
// place in the same page ("#top") or an empty value is left alone and makes no record.
inline std::optional<std::string> rewriteFoundValue(LinkSink& sink, std::string_view value, uint32_t addFlags)
{
    if (value.empty() || value.front() == '#')
        return std::nullopt;
    return rewriteFoundUrl(sink, value, addFlags);
}

} // namespace vorrabine
