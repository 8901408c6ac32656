#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

class LinkRecord;
struct LocalNamingOptions;
enum class LinkKind : std::int32_t;

// Longest name of one path component that the file system takes.
inline constexpr std::size_t MaxPathComponentBytes = 255;
// Longest path the file system takes, without its terminator.
inline constexpr std::size_t MaxLocalPathBytes = 4095;

// The folder a crawl saves into: the save folder, plus the date suffix when the date is
// to be part of the folder name.
std::string SaveRoot(const LocalNamingOptions& options);

struct LocalName {
    std::string path;
    bool isStyleSheet = false; // the extension is ".css": the record becomes a style sheet
};

// Turns host+object ("www.example.com/a/page.asp?x=1") into a path under the save root
// ("<root>/www.example.com/a/page.asp_x=1"). Whatever the URL holds, the path stays
// under the root: "." and ".." components are renamed "_." and "_..", control bytes
// become "_", and a component longer than the file system takes is shortened to a
// prefix, a hash of the whole component and its extension. Nothing when no name is left
// or the path would be longer than the file system takes.
std::optional<LocalName> MakeLocalPath(std::string_view hostAndObject, const LocalNamingOptions& options,
                                       std::string_view contentType, bool embedded);

// For an object of this content type, the local path a browser opening the file from
// disk shows as what it is: ".html" appended to a page whose name does not end in
// ".html" or ".htm", ".css" to a style sheet whose name does not end in ".css". Nothing
// when the name fits already, the object is neither, or the longer path cannot be made.
//   "<root>/h/list.php_page=2", "text/html" -> "<root>/h/list.php_page=2.html"
//   "<root>/h/theme.css_v=3", "text/css"    -> "<root>/h/theme.css_v=3.css"
std::optional<std::string> PathThatOpensAs(std::string_view localPath, std::string_view contentType);

// Whether a copy of this kind that was not read to its end is kept for a later crawl to
// resume: only with resuming on, and a page only when its links are not rewritten (the
// rest of a rewritten page cannot be appended from the server's bytes). Any other
// interrupted copy is removed, so that its date never passes it off as current.
bool KeepsPartialCopy(LinkKind kind, const LocalNamingOptions& options);

// Whether a path read from a file of the save folder (a list, a journal) is plainly below
// the folder, whatever the file says: relative, with no "." or ".." part.
bool IsPlainRelativePath(std::string_view path);

// The part of localPath below root ("/s/a/b.html" under "/s" is "a/b.html"); none when the
// path is not below it or root is empty.
std::optional<std::string_view> NameBelowRoot(std::string_view root, std::string_view localPath);

// The folder a server's copies go in: its name, with "+" and the port after it when the
// port is not the scheme's own ("127.0.0.1+8080"), so that two sites on one host keep
// apart; no ":", which FAT, exFAT and NTFS refuse in names.
//   "http", "h", 80 -> "h";  "https", "h", 443 -> "h";  "http", "h", 8080 -> "h+8080"
std::string SiteFolderName(std::string_view scheme, std::string_view host, std::uint16_t port);

// Builds and stores the record's local path from host+object, makes the record a style
// sheet for a ".css" name, and picks up the time of a local copy that already exists.
// False (and the record keeps its old path) when no path could be made.
[[nodiscard]] bool BuildLocalPath(LinkRecord& record, std::string_view hostAndObject);

// Picks up the local copy at the record's path when it is the record's own: a file the
// save folder's index names for another URL is not, and a page or style sheet that an
// earlier crawl renamed to open as one is. A whole copy gives the time to ask whether
// the object changed since; a partial one does not.
void FindLocalCopy(LinkRecord& record);

} // namespace vorrabine
