#include "output/known_file_types.h"

#include "output/media_type.h"

#include <algorithm>

namespace vorrabine {
namespace {

std::string_view trimmedSpaces(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// A type that could not be shown as one list item or kept in a ";"-separated selection.
bool acceptable(std::string_view type)
{
    if (type.empty() || type.size() > KnownFileTypes::MaxTypeLength)
        return false;
    return std::none_of(type.begin(), type.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F || c == ';';
    });
}

} // namespace

KnownFileTypes::KnownFileTypes(RegistryStore store) : m_store(std::move(store)) {}

std::vector<std::string> KnownFileTypes::load()
{
    std::lock_guard lock(m_lock);
    loadLocked();
    return m_types;
}

bool KnownFileTypes::add(std::string_view type)
{
    // The list holds media types; parameters such as a charset are not part of one.
    const std::string bare = BareMediaType(type);
    std::lock_guard lock(m_lock);
    loadLocked();
    if (!acceptable(bare) || containsLocked(bare) || m_types.size() >= MaxTypes)
        return false;
    m_types.push_back(bare);
    // The list only grows, so a section that matches it needs just the new value. A list
    // that could not be written still holds the type for this run.
    if (m_sectionMatches)
        m_sectionMatches = m_store.writeText(SectionName, std::to_string(m_types.size() - 1), m_types.back());
    else
        static_cast<void>(saveLocked());
    return true;
}

bool KnownFileTypes::save()
{
    std::lock_guard lock(m_lock);
    return saveLocked();
}

KnownFileTypes& KnownFileTypes::instance()
{
    static KnownFileTypes types;
    return types;
}

void KnownFileTypes::loadLocked()
{
    if (!m_types.empty())
        return;

    // The stored values were written by this program, but a hand-edited file may repeat a
    // type or leave gaps; the list stays unique either way.
    const std::vector<RegistryValue> stored = m_store.listValues(SectionName);
    for (const RegistryValue& value : stored) {
        std::string_view type = trimmedSpaces(value.text);
        if (value.type == RegistryValue::Type::Text && acceptable(type) && !containsLocked(type)
            && m_types.size() < MaxTypes)
            m_types.emplace_back(type);
    }
    if (!m_types.empty()) {
        m_sectionMatches = stored.size() == m_types.size();
        for (std::size_t index = 0; m_sectionMatches && index < stored.size(); ++index)
            m_sectionMatches = stored[index].name == std::to_string(index) && stored[index].text == m_types[index];
        if (!m_sectionMatches)
            static_cast<void>(saveLocked());
        return;
    }
    m_sectionMatches = false;

    std::string text = m_store.readText(LegacySection, LegacyName);
    if (text.empty())
        text = BuiltInTypes;
    std::string_view rest = text;
    for (;;) {
        std::size_t end = rest.find(';');
        std::string_view piece = trimmedSpaces(rest.substr(0, end));
        if (acceptable(piece) && !containsLocked(piece) && m_types.size() < MaxTypes)
            m_types.emplace_back(piece);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    static_cast<void>(m_store.deleteValue(LegacySection, LegacyName));
}

bool KnownFileTypes::containsLocked(std::string_view type) const
{
    return std::any_of(m_types.begin(), m_types.end(),
                       [&](const std::string& known) { return equalNoCase(known, type); });
}

bool KnownFileTypes::saveLocked()
{
    // One file write for the whole list (when the batch ends, or with an outer batch of
    // the caller), so that a crash never leaves half a list; the section is rewritten whole,
    // so no value of a hand-edited or older list survives.
    bool ok = true;
    {
        RegistryWriteBatch batch(m_store.hive());
        ok = m_store.deleteSection(SectionName);
        for (std::size_t index = 0; index < m_types.size(); ++index) {
            if (!m_types[index].empty())
                ok = m_store.writeText(SectionName, std::to_string(index), m_types[index]) && ok;
        }
    }
    m_sectionMatches = ok;
    return ok;
}

bool AddKnownFileType(std::string_view type)
{
    return KnownFileTypes::instance().add(type);
}

} // namespace vorrabine
