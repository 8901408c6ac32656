#include "crawl/local_path.h"

#include "crawl/crawl_context.h"
#include "crawl/link_record.h"
#include "crawl/partial_copies.h"
#include "crawl/save_folder_memory.h"
#include "crawl/site_index.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace vorrabine {

namespace {

constexpr std::string_view DirectoryIndexName = "index.html";
constexpr std::string_view HtmlExtension = ".html";
// A shortened component keeps its extension only when it is this short.
constexpr std::size_t MaxKeptExtensionBytes = 32;
constexpr std::size_t ComponentHashHexDigits = 12;

bool isSeparator(char c)
{
    return c == '/';
}

// Step 1 and the control-byte mend: backslashes are separators, the characters no
// Windows file name may hold become "_" (so saved sites stay portable), and control
// bytes become "_" so that a name can never break a line of the URL log.
std::string replaceUnsafeCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += '/';
            break;
        case '*':
        case '?':
        case '\'':
        case '"':
        case '<':
        case '>':
        case '|':
        case ':':
            out += '_';
            break;
        default:
            out += (byte < 0x20 || byte == 0x7f) ? '_' : c;
        }
    }
    return out;
}

void replaceAll(std::string& text, std::string_view what, std::string_view with, std::size_t from = 0)
{
    if (what.empty())
        return;
    for (std::size_t at = text.find(what, from); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// Calls visit for every "/"-separated component; stops early when visit returns true.
template <typename Visit>
bool anyComponent(std::string_view name, Visit visit)
{
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('/', start);
        if (visit(name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)))
            return true;
        if (end == std::string_view::npos)
            return false;
        start = end + 1;
    }
}

bool isDotComponent(std::string_view part)
{
    return part == "." || part == "..";
}

// "a/../b/./c" -> "a/_../b/_./c": no component may step out of or stay at its folder.
std::string neutraliseDotComponents(std::string_view name)
{
    if (!anyComponent(name, isDotComponent))
        return std::string(name);
    std::string out;
    out.reserve(name.size() + 8);
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('/', start);
        const std::string_view part =
            name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (isDotComponent(part))
            out += '_';
        out += part;
        if (end == std::string_view::npos)
            break;
        out += '/';
        start = end + 1;
    }
    return out;
}

std::uint64_t fnv1a(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Cuts back to the start of a UTF-8 sequence so that a shortened name stays readable.
std::size_t utf8Boundary(std::string_view text, std::size_t length)
{
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return length;
}

// "<prefix>~<hash of the whole component><extension>", at most MaxPathComponentBytes:
// the same long component always gives the same short one.
std::string shortenComponent(std::string_view component)
{
    std::string_view extension;
    const std::size_t dot = component.rfind('.');
    if (dot != std::string_view::npos && component.size() - dot <= MaxKeptExtensionBytes)
        extension = component.substr(dot);
    char hash[ComponentHashHexDigits + 2];
    std::snprintf(hash, sizeof hash, "~%012llx", static_cast<unsigned long long>(fnv1a(component) & 0xFFFFFFFFFFFFull));
    const std::size_t prefixRoom = MaxPathComponentBytes - extension.size() - (ComponentHashHexDigits + 1);
    std::string out(component.substr(0, utf8Boundary(component, prefixRoom)));
    out += hash;
    out += extension;
    return out;
}

std::string shortenLongComponents(std::string_view name)
{
    if (!anyComponent(name, [](std::string_view part) { return part.size() > MaxPathComponentBytes; }))
        return std::string(name);
    std::string out;
    out.reserve(name.size());
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('/', start);
        const std::string_view part =
            name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part.size() > MaxPathComponentBytes)
            out += shortenComponent(part);
        else
            out += part;
        if (end == std::string_view::npos)
            break;
        out += '/';
        start = end + 1;
    }
    return out;
}

std::string toLower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool endsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Step 7 on the name (the part below the save root): ".css" marks a style sheet, script
// extensions become ".html", and a name without extension gets one.
void adjustExtension(std::string& name, LocalName& result, std::string_view contentType, bool embedded,
                     const LocalNamingOptions& options)
{
    const std::size_t lastSlash = name.rfind('/');
    const std::size_t componentStart = lastSlash == std::string::npos ? 0 : lastSlash + 1;
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot >= componentStart) {
        const std::string extension = name.substr(dot);
        const std::string lower = toLower(extension);
        if (endsWith(lower, ".css")) {
            result.isStyleSheet = true;
        } else if (endsWith(lower, ".asp") || endsWith(lower, ".php") || endsWith(lower, ".aspx")
                   || endsWith(lower, ".asmx")) {
            replaceAll(name, extension, HtmlExtension);
        }
        return;
    }
    const std::size_t slash = contentType.find('/');
    if (slash != std::string_view::npos) {
        // "image/gif" -> ".gif"; a further "/" in a hostile type must not make a folder.
        std::string subtype = replaceUnsafeCharacters(contentType.substr(slash + 1));
        std::replace(subtype.begin(), subtype.end(), '/', '_');
        name += '.';
        name += subtype;
        return;
    }
    if (!embedded && options.addHtmlExtension)
        name += HtmlExtension;
}

// The modification time of the regular file at path, in one look at the disk; none when
// there is no such file, or the crawl knows it has made none in a folder it made itself.
std::optional<FileTime> RegularFileTime(const CrawlContext& context, const std::string& path)
{
    if (context.folders && context.folders->presence(path) == SaveFolderMemory::Presence::Absent)
        return std::nullopt;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    using namespace std::chrono;
    const system_clock::duration since =
        duration_cast<system_clock::duration>(seconds(info.st_mtim.tv_sec) + nanoseconds(info.st_mtim.tv_nsec));
    return FileTime(since);
}

} // namespace

std::string SaveRoot(const LocalNamingOptions& options)
{
    std::string root = options.saveFolder;
    if (options.dateInFolderName)
        root += options.dateSuffix;
    return root;
}

std::optional<LocalName> MakeLocalPath(std::string_view hostAndObject, const LocalNamingOptions& options,
                                       std::string_view contentType, bool embedded)
{
    std::string name = replaceUnsafeCharacters(hostAndObject);
    replaceAll(name, "%20", " ");

    if (!options.fullPaths) {
        const std::size_t lastSlash = name.rfind('/');
        if (lastSlash != std::string::npos)
            name.erase(0, lastSlash + 1);
        if (name.empty() && options.renameScriptPages)
            name = DirectoryIndexName;
    } else if (options.renameScriptPages && !name.empty() && isSeparator(name.back())) {
        // A folder URL is saved as the folder's index page.
        name += DirectoryIndexName;
    }
    if (name.empty())
        return std::nullopt;

    name = neutraliseDotComponents(name);

    LocalName result;
    result.path.reserve(options.saveFolder.size() + options.dateSuffix.size() + name.size() + 16);
    adjustExtension(name, result, contentType, embedded, options);
    name = neutraliseDotComponents(shortenLongComponents(name));

    const std::string root = SaveRoot(options);
    result.path += root;
    // With no save folder at all the path stays relative rather than starting at "/".
    if (!root.empty() && !endsWith(root, "/") && name.front() != '/')
        result.path += '/';
    result.path += name;
    if (result.path.size() > MaxLocalPathBytes)
        return std::nullopt;
    return result;
}

std::optional<std::string> PathThatOpensAs(std::string_view localPath, std::string_view contentType)
{
    const std::string type = toLower(contentType.substr(0, contentType.find(';')));
    std::string_view extension;
    if (type.find("html") != std::string::npos)
        extension = HtmlExtension;
    else if (type.find("text/css") != std::string::npos)
        extension = ".css";
    else
        return std::nullopt;
    const std::size_t slash = localPath.rfind('/');
    const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string name = toLower(localPath.substr(start));
    if (endsWith(name, extension) || (extension == HtmlExtension && endsWith(name, ".htm")))
        return std::nullopt;
    std::string component(localPath.substr(start));
    component += extension;
    if (component.size() > MaxPathComponentBytes)
        component = shortenComponent(component);
    std::string path(localPath.substr(0, start));
    path += component;
    if (path.size() > MaxLocalPathBytes)
        return std::nullopt;
    return path;
}

std::optional<std::string_view> NameBelowRoot(std::string_view root, std::string_view localPath)
{
    if (root.empty() || localPath.size() <= root.size() + 1 || !localPath.starts_with(root)
        || localPath[root.size()] != '/')
        return std::nullopt;
    return localPath.substr(root.size() + 1);
}

bool IsPlainRelativePath(std::string_view path)
{
    if (path.empty() || path.front() == '/')
        return false;
    for (const std::filesystem::path& part : std::filesystem::path(path))
        if (part == ".." || part == ".")
            return false;
    return true;
}

std::string SiteFolderName(std::string_view scheme, std::string_view host, std::uint16_t port)
{
    const std::uint16_t own = toLower(scheme) == "https" ? 443 : 80;
    std::string name(host);
    if (port != own) {
        name += '+';
        name += std::to_string(port);
    }
    return name;
}

bool KeepsPartialCopy(LinkKind kind, const LocalNamingOptions& options)
{
    return options.resumePartialFiles && (kind == LinkKind::Binary || !options.adjustLinks);
}

bool BuildLocalPath(LinkRecord& record, std::string_view hostAndObject)
{
    const CrawlContext& context = record.context();
    const auto made =
        MakeLocalPath(hostAndObject, context.naming, record.contentType(), record.hasFlags(LinkFlag::Embedded));
    if (!made)
        return false;
    if (made->isStyleSheet)
        record.setKind(LinkKind::Css);
    record.setLocalPath(made->path);
    if (record.localModified() == FileTime{})
        FindLocalCopy(record);
    return true;
}

void FindLocalCopy(LinkRecord& record)
{
    const CrawlContext& context = record.context();
    if (!context.naming.saveToDisk)
        return;
    std::string path = record.localPath();
    std::optional<FileTime> written = RegularFileTime(context, path);
    if (!written && context.naming.modernPages && context.index) {
        // A page or style sheet that an earlier crawl renamed so that it opens as one.
        for (const std::string_view type : {"text/html", "text/css"}) {
            std::optional<std::string> renamed = PathThatOpensAs(path, type);
            if (renamed && context.index->urlOf(*renamed) == record.url()) {
                written = RegularFileTime(context, *renamed);
                if (written) {
                    path = std::move(*renamed);
                    record.setLocalPath(path);
                }
                break;
            }
        }
    }
    if (!written)
        return;
    // A file the index says was saved for another URL is that URL's copy, not this one's.
    if (context.index)
        if (std::optional<std::string> owner = context.index->urlOf(path); owner && *owner != record.url())
            return;
    const FileTime localTime = *written;
    record.setLocalModified(localTime);
    // A whole copy asks whether it changed since; a partial one is completed instead, and a
    // 304 for it would keep it truncated.
    if (!context.partials || !context.partials->versionOf(path)) {
        const auto held = record.ifModifiedSince();
        if (!held || localTime > *held)
            record.setIfModifiedSince(localTime);
    }
}

} // namespace vorrabine
