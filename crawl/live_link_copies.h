#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// Which saved pages and style sheets of a save folder hold references written as URLs of
// the live site (their targets were not saved), with those URLs. Kept beside the sites
// in "vorrabine_live_links.txt", one "local path<TAB>URL" line per reference, the path
// relative to the save folder, so that the end of a later crawl, in another run of the
// program, can turn them back into relative references once it saves their targets.
// Used only while no worker runs (at the start and the end of a crawl).
class LiveLinkCopies {
public:
    static constexpr std::string_view FileName = "vorrabine_live_links.txt";

    // Local path of a copy -> the URLs written in it. Each URL is kept once however many
    // copies hold it (a documentation tree links every page to the same few places), so the
    // URLs are views of strings the list owns.
    using Map = std::map<std::string, std::vector<std::string_view>, std::less<>>;

    // Reads the list of a save folder; a list that cannot be read is an empty one.
    void load(const std::string& saveRoot);
    // The copies noted, by their full local paths.
    const Map& copies() const { return m_copies; }
    // What a copy holds now; no URLs takes it off the list.
    void set(std::string_view localPath, std::vector<std::string> urls);
    // Writes the list when it changed: whole, beside the old one, then renamed over it.
    // False when it could not be written.
    [[nodiscard]] bool save();

private:
    std::string_view kept(std::string_view url);

    std::string m_root;
    std::set<std::string, std::less<>> m_urls;
    Map m_copies;
    bool m_changed = false;
};

// The lines of a list as a save folder holds them: (path below the folder, URL) pairs,
// the URLs as views of text.
// Lines without both fields, with a tab or carriage return in the URL, or with a path
// that is not plainly below the folder (absolute, or with a "." or ".." part) are passed over.
LiveLinkCopies::Map ReadLiveLinkLines(std::string_view text);

} // namespace vorrabine
