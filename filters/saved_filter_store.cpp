/*
 * Implements the saved filter store on top of the program's registry store. Single calls forward
 * to RegistryStore, and an empty text becomes a delete. writeTexts groups its writes in a
 * RegistryWriteBatch. When any write or the commit fails, it writes back each name's value as read
 * before that name's first change.
 */
#include "filters/saved_filter_store.h"

#include "platform/registry_store.h"

#include <algorithm>
#include <optional>

namespace vorrabine {

std::vector<std::string> RegistrySavedFilterStore::valueNames(std::string_view section) const
{
    std::vector<std::string> names;
    for (RegistryValue& value : m_store.listValues(section))
        names.push_back(std::move(value.name));
    return names;
}

std::string RegistrySavedFilterStore::readText(std::string_view section, std::string_view name) const
{
    return m_store.readText(section, name);
}

bool RegistrySavedFilterStore::writeText(std::string_view section, std::string_view name, std::string_view text)
{
    // An empty text deletes the value, and an empty name is refused without touching the store.
    if (text.empty())
        return !name.empty() && m_store.deleteValue(section, name);
    return m_store.writeText(section, name, text);
}

bool RegistrySavedFilterStore::deleteValue(std::string_view section, std::string_view name)
{
    return m_store.deleteValue(section, name);
}

bool RegistrySavedFilterStore::writeTexts(std::string_view section, const std::vector<TextValue>& values)
{
    std::vector<std::pair<std::string, std::optional<RegistryValue>>> before;
    RegistryWriteBatch batch(m_store.hive());
    bool ok = true;
    for (const TextValue& value : values) {
        const std::string& name = value.first;
        // Only a name's first occurrence is recorded, so a name written twice goes back to its
        // value from before the batch.
        if (std::none_of(before.begin(), before.end(), [&name](const auto& kept) { return kept.first == name; }))
            before.emplace_back(name, m_store.readValue(section, name));
        // ok comes second, so every write is still attempted after one fails.
        ok = writeText(section, name, value.second) && ok;
    }
    if (ok && batch.commit())
        return true;
    // The file still holds the old values; the cache must match it again, or a later
    // write would carry half of this change to disk.
    for (const auto& [name, value] : before) {
        // A name missing before is deleted again; a number value is rewritten as a number, not as
        // text.
        if (!value)
            (void)m_store.deleteValue(section, name);
        else if (value->type == RegistryValue::Type::Number)
            (void)m_store.writeNumber(section, name, value->number);
        else
            (void)m_store.writeText(section, name, value->text);
    }
    return false;
}

} // namespace vorrabine
