#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// Shortcut files are a few lines; a larger file is not read as one.
inline constexpr std::size_t kMaxShortcutFileBytes = std::size_t{64} * 1024;
// The longest URL taken from an Internet shortcut; the rest of a longer one is cut off.
inline constexpr std::size_t kMaxShortcutUrlChars = 512;

// A text usable as one file name: white space is removed from both ends, then
//   "  ->  '    * -> x    / and \ -> -    : -> ;    < -> {    > -> }    ? -> space
//   | -> !     and every control character -> space
// so the result never holds a path separator.
//   "News: a/b <today>?" -> "News; a-b {today} "
[[nodiscard]] std::string SanitiseFileName(std::string_view text);

// Writes "<folder>/<name>.url", an Internet shortcut whose URL is target (taken as it
// stands), creating the folder when missing. The file is replaced in one step. False when
// it could not be written, and also when name is empty or holds a "/" (the file must
// land in folder: pass titles through SanitiseFileName) or target holds a line break.
//   [InternetShortcut]
//   URL=/home/me/Sites/example.com/index.html
[[nodiscard]] bool WriteInternetShortcut(const std::string& folder, const std::string& name, const std::string& target);

// The target of a shortcut file: for a symbolic link the path it leads to; for a
// ".desktop" link its URL (a "file://" URL as a local path); otherwise the "URL" key of the
// "InternetShortcut" section (names compared without regard to letter case). Nothing when
// the file is none of these or names no target.
[[nodiscard]] std::optional<std::string> ResolveShortcut(const std::string& path);

// The value of key in section of an initialisation-file text; the first one found.
//   "[InternetShortcut]\r\nURL=http://example.com/\r\n", "InternetShortcut", "URL"
//     -> "http://example.com/"
[[nodiscard]] std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                                      std::string_view key);

} // namespace vorrabine
