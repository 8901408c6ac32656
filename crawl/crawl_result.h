#pragma once

namespace vorrabine {

class CrawlController;

// What a finished crawl achieved, from the best to the worst: a batch reports the worst
// of its entries.
enum class CrawlResult {
    Complete,    // every link the crawl meant to fetch was saved or refused by a rule
    LinksFailed, // some links failed
    Stopped,     // the user, the time limit or a lost server stopped the crawl
    RootFailed,  // the start address itself failed
    WriteFailed, // a file could not be written
};

// Judges the crawl that has just ended; to be asked before its stop state is reset.
// A stop the user or the time limit asked for outweighs the root's failure: the root
// may have failed only because its transfer was ended.
CrawlResult JudgeCrawl(const CrawlController& controller);

constexpr CrawlResult Worse(CrawlResult a, CrawlResult b)
{
    return a > b ? a : b;
}

} // namespace vorrabine
