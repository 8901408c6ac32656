#pragma once

#include <string>
#include <string_view>

namespace vorrabine {

class LinkRecord;

// What the crawl asks of the filter tree: may this record be fetched, and if not, why.
// The filter tree implements it; a crawl without one passes everything.
class FilterCheck {
public:
    virtual ~FilterCheck() = default;
    // False when the record is rejected; reason then holds "Filtered: " and the reason.
    [[nodiscard]] virtual bool check(LinkRecord* record, std::string& reason) = 0;
    // Clears the caches of every condition before a download starts.
    virtual void reset() = 0;
    // True when a condition looks at the text of a page as it is read: such a page is
    // read, not taken from what an earlier crawl kept of it.
    virtual bool readsPageText() const { return false; }
};

// The tree's one-line text form, as the settings, profiles and saved filters keep it.
class FilterTreeText {
public:
    virtual ~FilterTreeText() = default;
    virtual std::string writeTreeText() const = 0;
    // Empties the tree and rebuilds it from text; false when the text made no condition.
    [[nodiscard]] virtual bool replaceFromTreeText(std::string_view text) = 0;
    // Empties the tree and gives the root its one default child ("Servers from Root").
    virtual void buildDefaultTree() = 0;
};

} // namespace vorrabine
