// The links kept for a save folder's pages (the list, and the file a run keeps them in as
// it goes), as a hostile or damaged folder may hold them:
// no crash, no name that leaves the folder, and what is read is written back the same.
#include "crawl/page_link_store.h"

#include <cstdlib>
#include <filesystem>

using namespace vorrabine;

namespace {

void CheckLinks(std::string_view text)
{
    const std::optional<PageLinks> read = ReadPageLinks(text);
    if (!read)
        return;
    for (const FoundPageLink& link : read->links)
        if (link.text.empty() || link.base > read->bases.size())
            std::abort();
    const std::optional<PageLinks> again = ReadPageLinks(WritePageLinks(*read));
    if (!again || again->title != read->title || again->noFollow != read->noFollow
        || again->links.size() != read->links.size())
        std::abort();
    for (std::size_t i = 0; i < read->links.size(); ++i) {
        const FoundPageLink& a = read->links[i];
        const FoundPageLink& b = again->links[i];
        const auto baseOf = [](const PageLinks& links, const FoundPageLink& link) {
            return link.base == 0 ? std::string() : links.bases[link.base - 1];
        };
        if (a.text != b.text || a.addFlags != b.addFlags || a.written != b.written
            || (a.written == FoundPageLink::Written::File && a.pathHash != b.pathHash)
            || baseOf(*read, a) != baseOf(*again, b))
            std::abort();
    }
}

void CheckPage(const std::string& name, std::string_view links)
{
    if (name.empty() || name.front() == '/')
        std::abort();
    for (const std::filesystem::path& part : std::filesystem::path(name))
        if (part == ".." || part == ".")
            std::abort();
    CheckLinks(links);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckLinks(text);
    for (const std::uint32_t options : {0u, 3u}) {
        for (const auto& [name, page] : ReadPageLinkList(text, options))
            CheckPage(name, page.second);
        for (const auto& [name, page] : ReadKeptPageLinks(text, options))
            CheckPage(name, page.second);
    }
    return 0;
}
