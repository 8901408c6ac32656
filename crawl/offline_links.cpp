#include "crawl/offline_links.h"

#include "crawl/crawl_context.h"
#include "crawl/css_scanner.h"
#include "crawl/html_scanner.h"
#include "crawl/link_tree.h"
#include "crawl/live_link_copies.h"
#include "crawl/page_link_sink.h"
#include "crawl/relative_reference.h"
#include "crawl/save_folder_memory.h"
#include "crawl/scan_ascii.h"
#include "output/log.h"
#include "platform/url_parse.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>
#include <unordered_map>
#include <variant>

namespace vorrabine {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t BlockSize = std::size_t{64} * 1024;
constexpr std::string_view NewCopySuffix = ".vorrabine-new";

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// Whether a record's object lies saved at its local path; asked once per record. A copy
// an earlier crawl saved counts as long as it is whole and the index says it is this
// URL's, whether or not this crawl has fetched it yet: a stopped crawl must not send the
// links of a complete copy to the live site.
class SavedObjects {
public:
    explicit SavedObjects(LinkTree& tree) : m_tree(tree) {}

    bool operator()(const LinkRecord& record)
    {
        auto [it, fresh] = m_known.try_emplace(&record, false);
        if (fresh)
            it->second = isSaved(record);
        return it->second;
    }

private:
    bool isSaved(const LinkRecord& record) const
    {
        const std::string path = record.localPath();
        if (path.empty() || !isFile(path) || m_tree.partials().versionOf(path))
            return false;
        if (record.state() == LinkState::Complete)
            return true;
        const std::optional<std::string> owner = m_tree.index().urlOf(path);
        return owner && *owner == record.url();
    }

    // A file this crawl made needs no look at the disk, nor one it knows it did not make.
    bool isFile(const std::string& path) const
    {
        SaveFolderMemory* folders = m_tree.context().folders;
        const SaveFolderMemory::Presence presence =
            folders ? folders->presence(path) : SaveFolderMemory::Presence::Unknown;
        if (presence != SaveFolderMemory::Presence::Unknown)
            return presence == SaveFolderMemory::Presence::Present;
        std::error_code error;
        return fs::is_regular_file(path, error);
    }

    LinkTree& m_tree;
    std::unordered_map<const LinkRecord*, bool> m_known;
};

bool needsMending(const std::vector<WrittenReference>& references, SavedObjects& saved)
{
    for (const WrittenReference& reference : references) {
        const bool isSaved = saved(*reference.target);
        if (reference.absolute() ? isSaved
                                 : !isSaved || ReferencePathHash(reference.target->localPath()) != reference.pathHash)
            return true;
    }
    return false;
}

// The record a URL written in a copy stands for, found as the crawl found it.
LinkRecord* recordOfUrl(LinkTree& tree, std::string_view pageUrl, std::string_view text)
{
    CombineOptions options;
    options.decode = true;
    std::optional<std::string> url = CombineUrl(pageUrl, text, options);
    if (!url)
        return nullptr;
    if (const std::size_t hash = url->find('#'); hash != std::string::npos)
        url->erase(hash);
    if (!url->empty() && url->back() == '?')
        url->pop_back();
    if (std::optional<std::string> destination = tree.redirects().destinationOf(*url))
        url = std::move(destination);
    return tree.registry().find(*url);
}

// A saved page or style sheet to mend: where it lies and the URL it was saved for.
struct SavedCopy {
    std::string path;
    std::string url;
    bool styleSheet = false;
};

// Reads a saved copy's references back to their records and answers each with the
// form it should have now.
class MendingSink : public LinkSink {
public:
    MendingSink(LinkTree& tree, const SavedCopy& copy, SavedObjects& saved, OfflineLinkCounts& counts)
        : m_tree(tree), m_pageUrl(copy.url), m_pagePath(copy.path), m_saved(saved), m_counts(counts)
    {
    }

    std::optional<std::string> foundLink(std::string_view text, uint32_t) override
    {
        const std::size_t hash = text.find('#');
        std::optional<std::string> fragment;
        if (hash != std::string_view::npos)
            fragment = std::string(text.substr(hash + 1));
        const std::string_view written = text.substr(0, hash);
        // Pages such as indexes name the same file many times, with other fragments.
        auto known = m_answers.find(written);
        if (known == m_answers.end())
            known = m_answers.emplace(std::string(written), answerFor(written)).first;
        const Answer& answer = known->second;
        switch (answer.kind) {
        case Answer::Kind::File: {
            std::string reference = answer.text;
            if (fragment)
                reference += '#' + *fragment;
            if (reference == text)
                return std::nullopt;
            ++m_counts.toFiles;
            m_changed = true;
            return reference;
        }
        case Answer::Kind::Url:
            ++m_counts.toUrls;
            m_changed = true;
            return AbsoluteReference(answer.text, fragment);
        case Answer::Kind::Keep:
            break;
        }
        return std::nullopt;
    }

    void foundUnwrittenLink(std::string_view, uint32_t) override {}

    bool changed() const { return m_changed; }

private:
    struct Answer {
        enum class Kind { Keep, File, Url };
        Kind kind = Kind::Keep;
        std::string text; // the reference to the saved file, or the URL to write
    };

    // What a reference written as this text (without its fragment) becomes.
    Answer answerFor(std::string_view written) const
    {
        LinkRecord* target = nullptr;
        const bool absolute = NamedScheme(written).has_value();
        if (absolute) {
            target = recordOfUrl(m_tree, m_pageUrl, written);
        } else {
            const fs::path folder = fs::path(m_pagePath).parent_path();
            const std::string writtenPath = (folder / DecodeLocalReference(written)).lexically_normal().string();
            if (std::optional<std::string> url = m_tree.index().urlOf(writtenPath)) {
                target = m_tree.registry().find(*url);
                if (!target)
                    target = recordOfUrl(m_tree, m_pageUrl, *url);
            }
        }
        if (!target)
            return {};
        if (m_saved(*target))
            return {Answer::Kind::File, EscapeReference(RelativeReference(m_pagePath, target->localPath()))};
        if (absolute)
            return {};
        return {Answer::Kind::Url, target->url()};
    }

    LinkTree& m_tree;
    std::string m_pageUrl;
    std::string m_pagePath;
    SavedObjects& m_saved;
    OfflineLinkCounts& m_counts;
    bool m_changed = false;
    std::unordered_map<std::string, Answer, TextHash, std::equal_to<>> m_answers;
};

enum class Mending { Rewritten, Unchanged, Failed };

// Writes the mended copy beside the old one and puts it in its place. When the copy
// needed no change or could not be mended the old copy stays as it was.
Mending mendCopy(LinkTree& tree, const SavedCopy& copy, SavedObjects& saved, OfflineLinkCounts& counts)
{
    const std::string& path = copy.path;
    const std::string newPath = path + std::string(NewCopySuffix);
    std::ifstream in(path, std::ios::binary);
    std::ofstream out(newPath, std::ios::binary | std::ios::trunc);
    if (!in || !out) {
        Log("Failed to mend the links of " + path, true);
        return Mending::Failed;
    }
    OfflineLinkCounts found;
    MendingSink sink(tree, copy, saved, found);
    std::variant<HtmlScanner, CssScanner> scanner = copy.styleSheet
        ? std::variant<HtmlScanner, CssScanner>(std::in_place_type<CssScanner>, sink, CssScanOptions{true, true})
        : std::variant<HtmlScanner, CssScanner>(std::in_place_type<HtmlScanner>, sink,
                                                HtmlScanOptions{true, false, true});
    std::string block(BlockSize, '\0');
    std::string text;
    bool ok = true;
    while (ok && in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0)
            break;
        text.clear();
        ok = std::visit([&](auto& s) { return s.scanBlock(std::string_view(block.data(), got), text); }, scanner);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    text.clear();
    ok = ok && !in.bad() && std::visit([&](auto& s) { return s.finish(text); }, scanner);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    std::error_code error;
    if (!ok || !out || !sink.changed()) {
        fs::remove(newPath, error);
        if (ok && out)
            return Mending::Unchanged;
        Log("Failed to mend the links of " + path, true);
        return Mending::Failed;
    }
    // The copy's time is the server's: later crawls tell by it whether it is current.
    const fs::file_time_type modified = fs::last_write_time(path, error);
    if (!error)
        fs::last_write_time(newPath, modified, error);
    fs::rename(newPath, path, error);
    if (error) {
        fs::remove(newPath, error);
        Log("Failed to mend the links of " + path, true);
        return Mending::Failed;
    }
    counts.toUrls += found.toUrls;
    counts.toFiles += found.toFiles;
    return Mending::Rewritten;
}

// Copies that earlier runs of the program left with URLs of the live site and that this
// crawl did not note: those naming an object saved since are mended like the others.
void mendEarlierCopies(LinkTree& tree, const std::set<std::string, std::less<>>& noted, SavedObjects& saved,
                       OfflineLinkCounts& counts)
{
    LiveLinkCopies& live = tree.liveCopies();
    std::vector<std::pair<std::string, std::vector<std::string>>> changes;
    for (const auto& [path, urls] : live.copies()) {
        // Pages and style sheets of modern crawls are named so; a list naming other files
        // was not written by a crawl.
        const std::string extension = fs::path(path).extension().string();
        const bool styleSheet = scan_ascii::equalsIgnoreCase(extension, ".css");
        if (noted.count(path) != 0
            || !(styleSheet || scan_ascii::equalsIgnoreCase(extension, ".html")
                 || scan_ascii::equalsIgnoreCase(extension, ".htm")))
            continue;
        std::error_code error;
        std::optional<std::string> url = tree.index().urlOf(path);
        if (!url || !fs::is_regular_file(fs::symlink_status(path, error)))
            continue;
        // Read by this crawl with no reference to note: it holds none.
        if (const LinkRecord* own = tree.registry().find(*url); own && own->state() == LinkState::Complete) {
            changes.emplace_back(path, std::vector<std::string>());
            continue;
        }
        std::vector<std::string> unsaved;
        for (const std::string_view target : urls) {
            const LinkRecord* record = recordOfUrl(tree, *url, target);
            if (!record || !saved(*record))
                unsaved.emplace_back(target);
        }
        if (unsaved.size() == urls.size())
            continue;
        ++counts.copies;
        const Mending mending = mendCopy(tree, SavedCopy{path, std::move(*url), styleSheet}, saved, counts);
        if (mending == Mending::Rewritten) {
            ++counts.rewritten;
            tree.pageLinks().forget(path);
        }
        if (mending != Mending::Failed)
            changes.emplace_back(path, std::move(unsaved));
    }
    for (auto& [path, urls] : changes)
        live.set(path, std::move(urls));
}

} // namespace

OfflineLinkCounts MakeOfflineLinksFinal(LinkTree& tree)
{
    OfflineLinkCounts counts;
    SavedObjects saved(tree);
    LiveLinkCopies& live = tree.liveCopies();
    std::set<std::string, std::less<>> noted;
    for (auto& [page, references] : tree.references().pages()) {
        if (!saved(*page) || (page->kind() != LinkKind::Html && page->kind() != LinkKind::Css))
            continue;
        ++counts.copies;
        const SavedCopy copy{page->localPath(), page->url(), page->kind() == LinkKind::Css};
        noted.insert(copy.path);
        if (needsMending(references, saved) && mendCopy(tree, copy, saved, counts) == Mending::Rewritten) {
            ++counts.rewritten;
            tree.pageLinks().settle(copy.path, [&saved](LinkRecord& target) -> std::optional<std::uint32_t> {
                if (!saved(target))
                    return std::nullopt;
                return ReferencePathHash(target.localPath());
            });
        }
        // The copy now holds (or, unchanged, already held) each reference in its right form.
        std::vector<std::string> urls;
        for (WrittenReference& reference : references) {
            const bool isSaved = saved(*reference.target);
            reference.pathHash = isSaved ? ReferencePathHash(reference.target->localPath()) : 0;
            if (!isSaved)
                urls.push_back(reference.target->url());
        }
        live.set(copy.path, std::move(urls));
    }
    mendEarlierCopies(tree, noted, saved, counts);
    if (!live.save())
        Log("Failed to write " + std::string(LiveLinkCopies::FileName), true);
    return counts;
}

} // namespace vorrabine
