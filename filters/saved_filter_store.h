#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorrabine {

class RegistryStore;

// Name and text of one value.
using TextValue = std::pair<std::string, std::string>;

// The text values of the program's store that the saved filters live in. Tests give an
// in-memory one; the program gives RegistrySavedFilterStore.
class SavedFilterStore {
public:
    virtual ~SavedFilterStore() = default;
    // The value names of a section in the order the store lists them.
    virtual std::vector<std::string> valueNames(std::string_view section) const = 0;
    // Empty when the value is missing.
    virtual std::string readText(std::string_view section, std::string_view name) const = 0;
    // Writing an empty text deletes the value. False when the store refuses the write.
    [[nodiscard]] virtual bool writeText(std::string_view section, std::string_view name, std::string_view text) = 0;
    [[nodiscard]] virtual bool deleteValue(std::string_view section, std::string_view name) = 0;
    // Writes the values in order as one change (a later value of the same name wins, an
    // empty text deletes): all of them, or none when any write fails.
    [[nodiscard]] virtual bool writeTexts(std::string_view section, const std::vector<TextValue>& values) = 0;
    // False for a name the store cannot hold.
    virtual bool acceptsName(std::string_view name) const = 0;
};

// The saved filters in the program's registry key. The registry store refuses empty
// value names, so a filter cannot be saved or imported under an empty name.
class RegistrySavedFilterStore final : public SavedFilterStore {
public:
    explicit RegistrySavedFilterStore(RegistryStore& store) : m_store(store) {}

    std::vector<std::string> valueNames(std::string_view section) const override;
    std::string readText(std::string_view section, std::string_view name) const override;
    [[nodiscard]] bool writeText(std::string_view section, std::string_view name, std::string_view text) override;
    [[nodiscard]] bool deleteValue(std::string_view section, std::string_view name) override;
    // One file write for all of them; when it fails, the values are put back as they were.
    [[nodiscard]] bool writeTexts(std::string_view section, const std::vector<TextValue>& values) override;
    bool acceptsName(std::string_view name) const override { return !name.empty(); }

private:
    RegistryStore& m_store;
};

} // namespace vorrabine
