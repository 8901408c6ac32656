#pragma once

#include "platform/registry_store.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vorrabine {

// The MIME types the program knows, offered wherever the user picks types. It starts
// from a built-in list, learns every content type a server sends, and is kept in the
// registry section "Known File Types" (values "0", "1", ... in list order). Types are
// unique without regard to case. Every access, the registry's included, takes the lock:
// workers add types while the options dialog reads the list.
class KnownFileTypes {
public:
    static constexpr std::string_view SectionName = "Known File Types";
    // The older single ";"-separated value "General" / "Known File Types".
    static constexpr std::string_view LegacySection = "General";
    static constexpr std::string_view LegacyName = "Known File Types";
    // String 31020.
    static constexpr std::string_view BuiltInTypes =
        "text/html;text/plain;image/jpeg;image/gif;audio/wav;application/zip;video/mpeg;audio/midi";
    // Content types come from servers: a type and a subtype of at most 127 characters each
    // (as registered types are), and a list that does not grow without end.
    static constexpr std::size_t MaxTypeLength = 255;
    static constexpr std::size_t MaxTypes = 1000;

    explicit KnownFileTypes(RegistryStore store = RegistryStore());

    // The list, read on first use from the registry (or from the older value, which is
    // then deleted, or the built-in list when neither holds any type) and then kept.
    std::vector<std::string> load();

    // Takes the media type without its parameters, trimmed and in lower case
    // ("Text/CSS; charset=utf-8" gives "text/css"), and appends it when no known type
    // equals it without regard to case, then saves the list. True when it was new. Types
    // that are empty, too long, hold control characters, or would pass MaxTypes are not
    // taken.
    [[nodiscard]] bool add(std::string_view type);

    // Writes the list to its section (the section is deleted when the list is empty).
    [[nodiscard]] bool save();

    // The process-wide list, kept in the current user's application key.
    static KnownFileTypes& instance();

private:
    void loadLocked();
    bool containsLocked(std::string_view type) const;
    bool saveLocked();

    std::mutex m_lock;
    RegistryStore m_store;
    std::vector<std::string> m_types;
    // True while the section holds exactly the list, value "0" to the last.
    bool m_sectionMatches = false;
};

// Adds a content type a server sent to the process-wide list; true when it was new.
bool AddKnownFileType(std::string_view type);

} // namespace vorrabine
