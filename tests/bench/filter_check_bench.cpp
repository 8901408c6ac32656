// Puts a pool of link records to the filter tree, a million checks per iteration: once
// against the wizard's default tree and once against a ten-node tree that narrows by
// server, URL words, extensions, depth, type, size, download time and MIME type.
#include "crawl/crawl_context.h"
#include "crawl/link_record.h"
#include "filters/filter_tree.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vorrabine;

// Each timed iteration makes this many check calls, cycling through the pool.
constexpr int ChecksPerIteration = 1'000'000;
constexpr int PoolSize = 10'000;
constexpr int ChainLength = 8; // records hang in chains of this depth under the root

class RecordPool {
public:
    RecordPool() : m_root(std::make_unique<LinkRecord>(m_context))
    {
        (void)m_root->initialise(nullptr, "http://www.example.com/site/", 0);
        static const char* const hosts[] = {"www.example.com", "WWW.EXAMPLE.COM", "cdn.example.net", "ads.example.org"};
        static const char* const names[] = {"index.html", "photo.jpg",   "setup.exe",       "cgi-bin/run?x=1",
                                            "style.css",  "archive.zip", "news/today.html", "search?q=term"};
        LinkRecord* parent = m_root.get();
        for (int i = 0; i < PoolSize; ++i) {
            // Each ChainLength-th record starts again at the root. So records 0 to 7 form one
            // chain of depth 1 to 8, records 8 to 15 the next, and so on.
            if (i % ChainLength == 0)
                parent = m_root.get();
            const std::string url =
                std::string("http://") + hosts[i % 4] + "/site/p" + std::to_string(i) + "/" + names[i % 8];
            auto record = std::make_unique<LinkRecord>(m_context);
            // A record that fails to initialise is dropped, and the chain goes on from the same
            // parent.
            if (!record->initialise(parent, url, 0))
                continue;
            // Kind cycles Html, Binary, Unknown by i % 3, and length grows by 97 bytes per record.
            // Elapsed stays below 90000, and odd records get text/html.
            record->setKind(i % 3 == 0 ? LinkKind::Html : (i % 3 == 1 ? LinkKind::Binary : LinkKind::Unknown));
            record->setContentLength(static_cast<std::uint64_t>(i) * 97);
            record->setContentType(i % 2 ? "text/html" : "image/jpeg");
            record->setElapsed(static_cast<std::uint32_t>(i % 90'000));
            // addChild takes the record. The pool keeps only raw pointers into the tree owned
            // through m_root.
            auto* added = static_cast<LinkRecord*>(parent->addChild(std::move(record)));
            (void)added->serverDepth(); // cached once, as a crawl would have it
            m_records.push_back(added);
            parent = added;
        }
    }

    const std::vector<LinkRecord*>& records() const { return m_records; }

private:
    // Declared before m_root, so the context already exists when m_root's initializer hands it to
    // LinkRecord.
    CrawlContext m_context;
    std::unique_ptr<LinkRecord> m_root;
    std::vector<LinkRecord*> m_records;
};

void checkMillion(benchmark::State& state, const char* treeText)
{
    // Static, so the records are built once, outside the timing, and shared by both benchmarks.
    static RecordPool pool;
    FilterTree tree;
    if (!tree.replaceFromTreeText(treeText)) {
        state.SkipWithError("tree text made no condition");
        return;
    }
    const std::vector<LinkRecord*>& records = pool.records();
    std::string reason;
    std::int64_t passed = 0;
    for (auto _ : state) {
        for (int i = 0; i < ChecksPerIteration; ++i)
            passed += tree.check(records[static_cast<std::size_t>(i) % records.size()], reason) ? 1 : 0;
        benchmark::DoNotOptimize(passed);
    }
    // Items are single checks, so the reported rate is checks per second.
    state.SetItemsProcessed(state.iterations() * ChecksPerIteration);
}

void WizardDefaultTree(benchmark::State& state)
{
    checkMillion(state, "{9;0;1{6;3;1}}");
}

void TenNodeTree(benchmark::State& state)
{
    checkMillion(state,
                 "{9;0;1{5;1;cgi,search,banner,ads{8;1;.exe,.iso,.msi{6;6;1"
                 "{3;0{1;1,512000}}{3;1{1;1,102400}{7;60}}{4;text/html;image/gif;image/jpeg}}}}}");
}

} // namespace

BENCHMARK(WizardDefaultTree)->Unit(benchmark::kMillisecond);
BENCHMARK(TenNodeTree)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
