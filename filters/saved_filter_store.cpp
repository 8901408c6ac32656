#include "filters/saved_filter_store.h"

#include "platform/registry_store.h"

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
    if (text.empty())
        return !name.empty() && m_store.deleteValue(section, name);
    return m_store.writeText(section, name, text);
}

bool RegistrySavedFilterStore::deleteValue(std::string_view section, std::string_view name)
{
    return m_store.deleteValue(section, name);
}

} // namespace vorrabine
