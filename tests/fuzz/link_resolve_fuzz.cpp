// Link texts found in pages, resolved and registered against a page: each input line is
// one link text; the first line may name the page URL instead ("@http://h/dir/p.html").
#include "crawl/crawl_context.h"
#include "crawl/link_tree.h"
#include "crawl/relative_reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

// Every local path must begin with this folder followed by "/".
constexpr std::string_view SaveFolder = "/fuzz-save/root";
// Caps the link lines read from one input.
constexpr std::size_t MaxLinksPerInput = 64;

void requireUnderSaveRoot(const std::string& path)
{
    if (path.empty())
        return; // no name could be made: nothing is saved
    // Checked on the raw path and again after lexical normalising, so "/fuzz-save/root/a/../../x"
    // passes the first test but fails the second.
    const std::string prefix = std::string(SaveFolder) + "/";
    if (path.compare(0, prefix.size(), prefix) != 0)
        std::abort();
    const std::string normal = std::filesystem::path(path).lexically_normal().string();
    if (normal.compare(0, prefix.size(), prefix) != 0)
        std::abort();
    // No component may be ".." or longer than 255 bytes.
    for (const auto& part : std::filesystem::path(path)) {
        if (part == ".." || part.string().size() > 255)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace vorrabine;
    std::string_view input(reinterpret_cast<const char*>(data), size);

    CrawlContext context;
    context.naming.saveFolder = std::string(SaveFolder);
    context.naming.saveToDisk = false;
    // Bit 0 of the first byte turns full paths off and bit 0 of the second turns script-page
    // renaming on; these bytes are still read as text below.
    const bool flags = size > 0 && (data[0] & 1);
    context.naming.fullPaths = !flags;
    context.naming.renameScriptPages = size > 1 && (data[1] & 1);
    std::size_t lines = 0;
    // Logged lines must hold no newline; counting them lets the end check that no more are logged
    // than records registered.
    context.urlLog = [&lines](std::string_view line) {
        if (line.find('\n') != std::string_view::npos)
            std::abort();
        ++lines;
    };

    LinkTree tree(context);
    std::string pageUrl = "http://www.example.com/dir/page.html";
    if (!input.empty() && input.front() == '@') {
        const std::size_t end = input.find('\n');
        pageUrl = std::string(input.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    // If the given URL is refused, the fallback must be accepted.
    if (!tree.setRoot(pageUrl) && !tree.setRoot("http://www.example.com/"))
        std::abort();
    tree.registerRoot();
    requireUnderSaveRoot(tree.root().localPath());

    LinkRecord* page = &tree.root();
    std::size_t count = 0;
    while (!input.empty() && count++ < MaxLinksPerInput) {
        const std::size_t end = input.find('\n');
        const std::string_view text = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        // count is raised in the loop test, so links 3, 6, 9 and so on are flagged Embedded.
        const auto resolved = tree.resolveFoundLink(*page, text, count % 3 == 0 ? LinkFlag::Embedded : 0);
        if (!resolved)
            continue;
        requireUnderSaveRoot(resolved->record->localPath());
        // The same text always finds the same record.
        const auto again = tree.resolveFoundLink(*page, text);
        if (!again || again->record != resolved->record)
            std::abort();
        (void)RelativeReference(page->localPath(), resolved->localPath);
        // At counts 4, 8 and so on, later links resolve against the record just found.
        if (count % 4 == 0)
            page = resolved->record; // go one level deeper now and then
    }
    if (lines > tree.registry().size())
        std::abort();
    return 0;
}
