/*
 * Keeps the URL box's history in memory and mirrors it into a registry section. load appends the
 * stored values in their stored order. commit removes any credentials from the typed text, moves
 * it to the top and rewrites the whole section. clear empties the list and then commits empty
 * text, which deletes the section.
 */
#include "app/url_history.h"

#include "platform/registry_store.h"
#include "platform/site_credential.h"

#include <algorithm>

namespace vorrabine {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

} // namespace

void UrlHistory::load(const RegistryStore& store)
{
    for (const RegistryValue& value : store.listValues(kUrlHistorySection)) {
        // Values that are not text, are empty or are longer than 256 bytes are skipped.
        if (value.type != RegistryValue::Type::Text || value.text.empty()
            || value.text.size() > kMaxUrlHistoryEntryBytes) {
            continue;
        }
        // The check covers entries already in memory as well as values taken earlier in this load,
        // so of two values that differ only in case the first is kept.
        const bool known = std::any_of(m_entries.begin(), m_entries.end(), [&value](const std::string& entry) {
            return equalsIgnoringCase(entry, value.text);
        });
        if (!known) {
            m_entries.push_back(value.text);
        }
    }
}

bool UrlHistory::commit(std::string_view typed, RegistryStore& store)
{
    // The history is kept in the clear: a password typed into a URL stays out of it.
    const std::string text = WithoutUrlCredential(typed);
    // When the text is empty after the credentials are removed, the list stays as it is but is
    // still written.
    if (!text.empty()) {
        const auto equal = std::find_if(m_entries.begin(), m_entries.end(),
                                        [text](const std::string& entry) { return equalsIgnoringCase(entry, text); });
        // Only the first equal entry is removed; a duplicate left by insertAtTop stays until the
        // next load.
        if (equal != m_entries.end()) {
            m_entries.erase(equal);
        }
        insertAtTop(text);
    }
    return write(store);
}

void UrlHistory::insertAtTop(std::string_view text)
{
    m_entries.insert(m_entries.begin(), std::string(text));
}

bool UrlHistory::clear(RegistryStore& store)
{
    m_entries.clear();
    return commit({}, store);
}

bool UrlHistory::write(RegistryStore& store) const
{
    // An empty list removes the section itself, so no stored values are left behind.
    if (m_entries.empty()) {
        return store.deleteSection(kUrlHistorySection);
    }
    // One file write for the whole list.
    RegistryWriteBatch batch(store.hive());
    bool written = true;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // Empty entries are skipped but keep their place in the numbering: entries "a", "" and "c"
        // are written as values "0" and "2".
        if (!m_entries[i].empty()) {
            // Every entry is tried even after a write fails; the result reports whether any write
            // failed.
            written = store.writeText(kUrlHistorySection, std::to_string(i), m_entries[i]) && written;
        }
    }
    return batch.commit() && written;
}

} // namespace vorrabine
