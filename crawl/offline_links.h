#pragma once

#include <cstddef>

namespace vorrabine {

class LinkTree;

struct OfflineLinkCounts {
    std::size_t copies = 0;    // saved pages and style sheets whose references were noted
    std::size_t rewritten = 0; // copies written again
    std::size_t toUrls = 0;    // references that now lead to the live site
    std::size_t toFiles = 0;   // references that now lead to a saved file
};

// The end of a crawl of modern pages, complete or stopped, while no worker runs: in
// every saved page and style sheet, a reference to an object that was not saved (failed,
// excluded, refused by robots.txt, never fetched) becomes the object's URL, so that it
// leads to the live site rather than to a missing file; a URL written for an object that
// has been saved since becomes the relative reference again, and a reference to an
// object saved under another name than the one written names the saved file. Only the
// copies that need it are read, and each is replaced whole (written beside it, then
// renamed over it) keeping its modification time, so that a stop or a crash never
// leaves half a page.
//
// The copies left holding URLs of the live site are listed in the save folder (see
// LiveLinkCopies); a copy listed by an earlier run of the program that this crawl did not
// read is mended too once an object it names has been saved.
OfflineLinkCounts MakeOfflineLinksFinal(LinkTree& tree);

} // namespace vorrabine
