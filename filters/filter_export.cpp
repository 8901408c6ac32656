/*
 * Writes saved filters as "name=tree text" lines and reads such lines back into the store. Import
 * passes the text, whole or in 64 KiB chunks from a file, through a LineCollector. The collector
 * rebuilds lines across chunk boundaries, drops oversized lines without keeping their bytes, and
 * counts skipped and refused lines in the shared ImportResult. storeLines then hands all collected
 * values to the store in one call. Export builds the whole text before writing the file.
 */
#include "filters/filter_export.h"

#include "filters/saved_filters.h"
#include "output/text_encoding.h"

#include <fstream>

namespace vorrabine {

namespace {

constexpr std::size_t ImportChunkBytes = std::size_t{64} * 1024;

// Collects the "name=tree text" lines of an import file from its chunks, dropping those
// that grow beyond the limit; nothing is stored until every line is in.
class LineCollector {
public:
    LineCollector(const SavedFilterStore& store, ImportResult& result) : m_store(store), m_result(result) {}

    void feed(std::string_view chunk)
    {
        // Each line feed ends the line being built; what follows the last one stays in m_line for
        // the next chunk or for finish.
        for (std::size_t end = chunk.find('\n'); end != std::string_view::npos; end = chunk.find('\n')) {
            append(chunk.substr(0, end));
            finishLine();
            chunk.remove_prefix(end + 1);
        }
        append(chunk);
    }

    // The lines taken, in file order.
    std::vector<TextValue> finish()
    {
        // A last line without a line feed is still taken. A too-long last line is counted as
        // skipped. A text ending in a line feed adds nothing more.
        if (m_tooLong || !m_line.empty())
            finishLine();
        return std::move(m_values);
    }

private:
    void append(std::string_view piece)
    {
        if (m_tooLong)
            return;
        // The extra byte lets a line of exactly MaxImportLineBytes keep its "\r". Once the limit
        // is passed, the bytes are released and the rest of the line is ignored until its line
        // feed.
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
        // A blank line reaches takeLine, finds no "=", and is counted as skipped.
        if (m_tooLong)
            ++m_result.skipped;
        else
            takeLine(m_line);
        m_tooLong = false;
        // The flag clears even after a too-long line, so a mark is looked for only at the very
        // start.
        m_firstLine = false;
        m_line.clear();
    }

    void takeLine(std::string_view line)
    {
        // An editor's byte-order mark is not part of the first name.
        if (m_firstLine)
            (void)DropByteOrderMark(line);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            ++m_result.skipped;
            return;
        }
        const std::string_view name = line.substr(0, equals);
        // A refused line is only counted; the lines after it are still collected.
        if (!m_store.acceptsName(name)) {
            ++m_result.refused;
            return;
        }
        m_values.emplace_back(std::string(name), std::string(line.substr(equals + 1)));
    }

    const SavedFilterStore& m_store;
    ImportResult& m_result;
    std::vector<TextValue> m_values;
    std::string m_line;
    bool m_tooLong = false;
    bool m_firstLine = true;
};

// Stores the collected lines in one write, or nothing.
void storeLines(SavedFilterStore& store, LineCollector& lines, ImportResult& result)
{
    const std::vector<TextValue> values = lines.finish();
    // With no lines collected the store is not written, and the outcome stays Imported with 0
    // imported.
    if (values.empty())
        return;
    // On a failed write, imported stays 0.
    if (!store.writeTexts(SavedFiltersSection, values)) {
        result.outcome = ImportOutcome::WriteFailed;
        return;
    }
    result.imported = static_cast<int>(values.size());
}

} // namespace

std::string savedFiltersExportText(const SavedFilterStore& store, int* written)
{
    std::string out;
    int count = 0;
    for (const std::string& name : savedFilterNames(store)) {
        const std::string text = savedFilterText(store, name);
        // A filter with an empty text is neither written nor counted.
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
    // If names exist but every text is empty, the file is still written, holding 0 filters.
    if (savedFilterNames(store).empty()) {
        result.outcome = ExportOutcome::NoSavedFilters;
        return result;
    }
    (void)rememberGeneralText(store, LastFilterExportValue, path.string());
    const std::string text = savedFiltersExportText(store, &result.written);
    // Binary mode writes "\r\n" unchanged; trunc replaces the old contents.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        result.outcome = ExportOutcome::CannotOpen;
        result.written = 0;
        return result;
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the stream, so its state afterwards shows whether every byte reached the
    // file.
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
    storeLines(store, lines, result);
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
    // A short final read still reports its bytes through gcount, and they are fed before the
    // stream's failed state ends the loop.
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        lines.feed(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())));
    }
    storeLines(store, lines, result);
    return result;
}

} // namespace vorrabine
