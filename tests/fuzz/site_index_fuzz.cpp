// Lines of the index of a save folder, as a hostile or damaged folder may hold them: no
// crash, and every field read keeps to its line and its place.
#include "crawl/site_index.h"

#include <cstdlib>

using namespace vorrabine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<IndexLine> read = ReadIndexLine(text);
    if (!read)
        return 0;
    if (read->name.empty() || read->url.empty() || read->name.find('\t') != std::string_view::npos
        || read->url.find('\t') != std::string_view::npos || read->tag.find('\t') != std::string_view::npos)
        std::abort();
    if (read->name.size() + read->url.size() + read->tag.size() > text.size())
        std::abort();
    return 0;
}
