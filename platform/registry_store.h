#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// The two trees of keys the program reads and writes. Both live in the user's
// configuration folder, one file each.
enum class Hive { CurrentUser, LocalMachine };

// The program's own key under CurrentUser.
inline constexpr std::string_view ApplicationKey = "Software\\Tallmoor\\Vorrabine";

// One stored value: a whole number (DWORD) or a text.
struct RegistryValue {
    enum class Type { Number, Text };
    std::string name;
    Type type = Type::Text;
    std::uint32_t number = 0; // set when type is Number
    std::string text;         // set when type is Text
};

// Keys, sections and values of one key of a hive, with the semantics the program relies
// on: a read yields the stored value or the given default (also when the value holds the
// other type), a write creates the key and section, lists come back in list order. Key
// and section paths use "\" between their parts. Value names must not be empty; they may
// hold any other character. Names are compared exactly (case matters).
//
// Every store of a hive shares one cached file behind a process-wide lock, so a store may
// be used from any thread. Each write is on disk (atomically replaced) when the call
// returns, unless a RegistryWriteBatch of that hive is open.
class RegistryStore {
public:
    explicit RegistryStore(Hive hive = Hive::CurrentUser, std::string_view key = ApplicationKey);

    Hive hive() const { return m_hive; }
    const std::string& key() const { return m_key; }

    std::string readText(std::string_view section, std::string_view name, std::string_view defaultText = {}) const;
    std::uint32_t readNumber(std::string_view section, std::string_view name, std::uint32_t defaultNumber) const;
    // The value as stored; nothing when missing.
    std::optional<RegistryValue> readValue(std::string_view section, std::string_view name) const;
    bool contains(std::string_view section, std::string_view name) const;

    [[nodiscard]] bool writeText(std::string_view section, std::string_view name, std::string_view text);
    [[nodiscard]] bool writeNumber(std::string_view section, std::string_view name, std::uint32_t number);

    // Deleting what does not exist succeeds.
    [[nodiscard]] bool deleteValue(std::string_view section, std::string_view name);
    // Removes the section with its values and all its subkeys.
    [[nodiscard]] bool deleteSection(std::string_view section);
    // Removes this store's key with all its sections and subkeys.
    [[nodiscard]] bool deleteKeyTree();

    // The values of a section: names "0", "1", ... in numeric order first, then the
    // others in the order the store keeps them.
    std::vector<RegistryValue> listValues(std::string_view section) const;

    // The file behind the hive (for diagnostics and tests).
    static std::string hiveFilePath(Hive hive);

private:
    Hive m_hive;
    std::string m_key;
};

// Holds back the file writes of a hive while it lives and writes the file once at its
// end (batches nest). Writes made by any thread meanwhile are in that one file write; a
// crash inside a batch loses only the batch's writes, never earlier ones.
class RegistryWriteBatch {
public:
    explicit RegistryWriteBatch(Hive hive = Hive::CurrentUser);
    ~RegistryWriteBatch();
    RegistryWriteBatch(const RegistryWriteBatch&) = delete;
    RegistryWriteBatch& operator=(const RegistryWriteBatch&) = delete;

    // Writes what is pending now (the batch stays open); false when the file could not be
    // written.
    [[nodiscard]] bool commit();

private:
    Hive m_hive;
};

} // namespace vorrabine
