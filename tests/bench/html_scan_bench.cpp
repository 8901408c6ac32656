// Page scanning speed over a real documentation site: the HTML pages of Debian's
// python3.11-doc package, fed in 4096-byte blocks as the reading loop does.
#include "crawl/css_scanner.h"
#include "crawl/html_scanner.h"
#include "crawl/link_sink.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vorrabine {
namespace {

// Files are cut into blocks of this size. substr clips at the end of the text, so the last block
// holds whatever remains.
constexpr std::size_t BlockSize = 4096;
// With no files here, every benchmark skips with an error instead of timing nothing.
const char* const PagesFolder = "/usr/share/doc/python3.11/html";

// Answers every link with the same short reference, so that only the scanner is measured.
class FixedSink : public LinkSink {
public:
    // Counts each link and its length, then returns the same short string every time, so the time
    // spent in the sink stays small and fixed.
    std::optional<std::string> foundLink(std::string_view url, uint32_t) override
    {
        bytes += url.size();
        ++links;
        return std::string("local/page.html");
    }
    std::size_t links = 0;
    std::size_t bytes = 0;
};

std::vector<std::string> loadFiles(const char* extension)
{
    std::vector<std::string> files;
    std::error_code error;
    // The error_code overloads keep a missing folder from throwing, and the list simply comes back
    // empty.
    if (!std::filesystem::is_directory(PagesFolder, error))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(PagesFolder, error)) {
        if (!entry.is_regular_file() || entry.path().extension() != extension)
            continue;
        // Each matching regular file found anywhere below the folder is read whole, in binary
        // mode.
        std::ifstream in(entry.path(), std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

const std::vector<std::string>& pages()
{
    // Function-local static: the files are read once, on first use, before any timed loop starts.
    static const std::vector<std::string> loaded = loadFiles(".html");
    return loaded;
}

const std::vector<std::string>& sheets()
{
    static const std::vector<std::string> loaded = loadFiles(".css");
    return loaded;
}

template <typename Scanner, typename Options>
void scanFiles(benchmark::State& state, const std::vector<std::string>& files, Options options)
{
    if (files.empty()) {
        state.SkipWithError("no files under /usr/share/doc/python3.11/html: apt-get install python3.11-doc");
        return;
    }
    std::size_t total = 0;
    for (const std::string& file : files)
        total += file.size();

    FixedSink sink;
    std::string out;
    for (auto _ : state) {
        for (const std::string& file : files) {
            // A new scanner for each file, so state never carries over from one page to the next.
            // finish is called once, after the file's last block.
            Scanner scanner(sink, options);
            const std::string_view text = file;
            for (std::size_t at = 0; at < text.size(); at += BlockSize) {
                // Cleared before each call, so each block's output starts empty and the buffer's
                // capacity is reused.
                out.clear();
                if (!scanner.scanBlock(text.substr(at, BlockSize), out))
                    state.SkipWithError("scanning failed");
                benchmark::DoNotOptimize(out.data());
            }
            out.clear();
            if (!scanner.finish(out))
                state.SkipWithError("scanning failed");
        }
    }
    // Bytes per iteration are the summed file sizes, so the rate is input bytes scanned per
    // second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
    state.counters["files"] = static_cast<double>(files.size());
    // sink.links adds up over all iterations, so dividing by the iteration count gives links found
    // per pass over the files.
    state.counters["links/iter"] = static_cast<double>(sink.links) / static_cast<double>(state.iterations());
}

void BM_HtmlScanPythonDocs(benchmark::State& state)
{
    scanFiles<HtmlScanner>(state, pages(), HtmlScanOptions{});
}
BENCHMARK(BM_HtmlScanPythonDocs)->Unit(benchmark::kMillisecond);

void BM_HtmlScanPythonDocsMendingLineEnds(benchmark::State& state)
{
    // Same pages and sink as the benchmark above; only the options differ, so the gap between the
    // two timings is their cost.
    scanFiles<HtmlScanner>(state, pages(), HtmlScanOptions{false, false});
}
BENCHMARK(BM_HtmlScanPythonDocsMendingLineEnds)->Unit(benchmark::kMillisecond);

// With the modern pages setting: more attributes, style elements and untyped scripts.
void BM_HtmlScanPythonDocsModern(benchmark::State& state)
{
    scanFiles<HtmlScanner>(state, pages(), HtmlScanOptions{true, false, true});
}
BENCHMARK(BM_HtmlScanPythonDocsModern)->Unit(benchmark::kMillisecond);

void BM_CssScanPythonDocs(benchmark::State& state)
{
    scanFiles<CssScanner>(state, sheets(), CssScanOptions{});
}
BENCHMARK(BM_CssScanPythonDocs)->Unit(benchmark::kMillisecond);

void BM_CssScanPythonDocsModern(benchmark::State& state)
{
    // Same style sheets as the benchmark above, with both CSS options set to true.
    scanFiles<CssScanner>(state, sheets(), CssScanOptions{true, true});
}
BENCHMARK(BM_CssScanPythonDocsModern)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vorrabine

BENCHMARK_MAIN();
