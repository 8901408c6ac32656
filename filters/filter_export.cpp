#include "filters/filter_export.h"

#include "filters/saved_filters.h"

#include <fstream>

namespace vorrabine {

namespace {

constexpr std::size_t ImportChunkBytes = 64 * 1024;

// One line of an import file, without its line end.
void importLine(SavedFilterStore& store, std::string_view line, ImportResult& result)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        ++result.skipped;
        return;
    }
    if (store.writeText(SavedFiltersSection, line.substr(0, equals), line.substr(equals + 1)))
        ++result.imported;
    else
        ++result.refused;
}

// Collects lines from chunks of a file, dropping those that grow beyond the limit.
class LineCollector {
public:
    LineCollector(SavedFilterStore& store, ImportResult& result) : m_store(store), m_result(result) {}

    void feed(std::string_view chunk)
    {
        for (std::size_t end = chunk.find('\n'); end != std::string_view::npos; end = chunk.find('\n')) {
            append(chunk.substr(0, end));
            finishLine();
            chunk.remove_prefix(end + 1);
        }
        append(chunk);
    }

    void finish()
    {
        if (m_tooLong || !m_line.empty())
            finishLine();
    }

private:
    void append(std::string_view piece)
    {
        if (m_tooLong)
            return;
        if (m_line.size() + piece.size() > MaxImportLineBytes + 1) { // room for a "\r"
            m_tooLong = true;
            m_line.clear();
            m_line.shrink_to_fit();
            return;
        }
        m_line.append(piece);
    }

    void finishLine()
    {
        if (m_tooLong)
            ++m_result.skipped;
        else
            importLine(m_store, m_line, m_result);
        m_tooLong = false;
        m_line.clear();
    }

    SavedFilterStore& m_store;
    ImportResult& m_result;
    std::string m_line;
    bool m_tooLong = false;
};

} // namespace

std::string savedFiltersExportText(const SavedFilterStore& store, int* written)
{
    std::string out;
    int count = 0;
    for (const std::string& name : savedFilterNames(store)) {
        const std::string text = savedFilterText(store, name);
        if (text.empty())
            continue;
        out += name;
        out += '=';
        out += text;
        out += "\r\n";
        ++count;
    }
    if (written)
        *written = count;
    return out;
}

ExportResult exportSavedFilters(SavedFilterStore& store, const std::filesystem::path& path)
{
    ExportResult result;
    if (savedFilterNames(store).empty()) {
        result.outcome = ExportOutcome::NoSavedFilters;
        return result;
    }
    (void)rememberGeneralText(store, LastFilterExportValue, path.string());
    const std::string text = savedFiltersExportText(store, &result.written);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        result.outcome = ExportOutcome::CannotOpen;
        result.written = 0;
        return result;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out)
        result.outcome = ExportOutcome::WriteFailed;
    return result;
}

ImportResult importSavedFiltersText(SavedFilterStore& store, std::string_view text)
{
    ImportResult result;
    LineCollector lines(store, result);
    lines.feed(text);
    lines.finish();
    return result;
}

ImportResult importSavedFilters(SavedFilterStore& store, const std::filesystem::path& path)
{
    ImportResult result;
    (void)rememberGeneralText(store, LastFilterImportValue, path.string());
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.outcome = ImportOutcome::CannotOpen;
        return result;
    }
    LineCollector lines(store, result);
    std::string chunk(ImportChunkBytes, '\0');
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        lines.feed(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
    }
    lines.finish();
    return result;
}

} // namespace vorrabine
