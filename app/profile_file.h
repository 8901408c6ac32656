#pragma once

#include "crawl/settings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

class DataProtection;

// The only profile version this program reads and writes.
inline constexpr std::uint16_t kProfileVersion = 8;

// Profiles are a few kilobytes; anything far larger is not one.
inline constexpr std::size_t kMaxProfileFileBytes = std::size_t{4} * 1024 * 1024;

// What a ".vorr" profile holds: the root URL, the filter tree in its text form and the
// options a profile carries, in a settings set that starts from the constructor defaults
// (apply it with Settings::copyProfileSettings). The other settings fields are not in the
// file.
struct ProfileData {
    std::string rootUrl;
    std::string filterTreeText;
    Settings settings;
};

// The bytes of a profile, fields in file order, credentials written as they stand (the
// caller protects them), and the cookie file as a string after the last field when one
// is named. Nothing when a text is too long for the format.
[[nodiscard]] std::optional<std::string> EncodeProfile(const ProfileData& profile);

// Reads the bytes of a profile, credentials left as stored. Nothing when the bytes are not
// a profile: the first two bytes are not 08 00, or the data ends before the last field (a
// string length beyond the end of the data included). A string after the last field names
// the cookie file; other bytes after the last field are ignored.
//   08 00 | 0C "http://host/" | 00 | DD C4 FA 54 | 00 | 00 | 00 | 00 | 02 00 | 00 | ...
[[nodiscard]] std::optional<ProfileData> DecodeProfile(std::string_view bytes);

// Reads a profile file (at most kMaxProfileFileBytes) and opens its protected credentials.
// Nothing when the file cannot be read or is not a profile; nothing of a failed read is
// returned.
[[nodiscard]] std::optional<ProfileData> ReadProfileFile(const std::string& path, const DataProtection& protection);

// Writes the profile to path with its credentials protected, replacing the file in one
// step. False when it could not be written or a credential could not be protected (a
// credential is never written in the clear).
[[nodiscard]] bool WriteProfileFile(const std::string& path, const ProfileData& profile,
                                    const DataProtection& protection);

} // namespace vorrabine
