// Registering the links of a crawl: 100,000 found links of about 60 characters resolved
// against their pages, registered and labelled, as the scanners do while pages arrive.
// Reports links per second and the heap taken per record (texts, registry and tree
// included), measured as heap growth across the whole batch.
#include "crawl/crawl_context.h"
#include "crawl/link_tree.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int LinkCount = 100000;
constexpr int LinksPerPage = 100;

std::vector<std::string> makeLinkTexts()
{
    std::vector<std::string> texts;
    texts.reserve(LinkCount);
    char buffer[96];
    for (int i = 0; i < LinkCount; ++i) {
        // "http://www.example-site.com/section17/articles/item0012345.html": 63 characters
        std::snprintf(buffer, sizeof buffer, "http://www.example-site.com/section%02d/articles/item%07d.html", i % 97,
                      i);
        texts.emplace_back(buffer);
    }
    return texts;
}

void BM_RegisterFoundLinks(benchmark::State& state)
{
    using namespace vorrabine;
    const std::vector<std::string> texts = makeLinkTexts();
    CrawlContext context;
    context.naming.saveFolder = "/home/user/Sites";
    context.naming.saveToDisk = false;
    double bytesPerRecord = 0;

    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<LinkTree>(context);
        if (!tree->setRoot("http://www.example-site.com/index.html"))
            state.SkipWithError("root refused");
        tree->registerRoot();
        std::vector<LinkRecord*> pages{&tree->root()};
        pages.reserve(LinkCount / LinksPerPage + 1);
        const std::size_t heapBefore = mallinfo2().uordblks;
        state.ResumeTiming();

        for (int i = 0; i < LinkCount; ++i) {
            LinkRecord& page = *pages[static_cast<std::size_t>(i / LinksPerPage)];
            const auto resolved = tree->resolveFoundLink(page, texts[static_cast<std::size_t>(i)]);
            if (!resolved)
                continue;
            benchmark::DoNotOptimize(resolved->record->label());
            // Every link is a page whose own links come later, as in a crawl level by level.
            if (pages.size() <= LinkCount / LinksPerPage)
                pages.push_back(resolved->record);
        }

        state.PauseTiming();
        const std::size_t heapAfter = mallinfo2().uordblks;
        bytesPerRecord = static_cast<double>(heapAfter - heapBefore) / LinkCount;
        if (tree->registry().size() != static_cast<std::size_t>(LinkCount) + 1)
            state.SkipWithError("not every link was registered");
        tree.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * LinkCount);
    state.counters["heap_bytes_per_record"] = bytesPerRecord;
}

} // namespace

BENCHMARK(BM_RegisterFoundLinks)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
