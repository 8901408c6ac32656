#include "platform/site_credential.h"

#include "platform/base64.h"
#include "platform/url_escape.h"

#include <sodium.h>

namespace vorrabine {
namespace {

constexpr std::string_view SchemeMark = "://";
constexpr std::string_view PasswordMask = "***";

// Where the user name and password of the URL starting at text[from] stand: the text
// between "://" and the last "@" of the authority. Nothing when there is none.
struct UserInfo {
    std::size_t start = 0; // just after "://"
    std::size_t end = 0;   // at the "@"
};

std::optional<UserInfo> findUserInfo(std::string_view text, std::size_t schemeMark)
{
    const std::size_t start = schemeMark + SchemeMark.size();
    // The authority ends where the path, query or fragment begins, or where the URL ends
    // in running text (a blank, a quote, an angle bracket).
    std::size_t end = text.find_first_of("/?#\\ \t\r\n\"'<>", start);
    if (end == std::string_view::npos)
        end = text.size();
    const std::size_t at = text.substr(start, end - start).rfind('@');
    if (at == std::string_view::npos)
        return std::nullopt;
    return UserInfo{start, start + at};
}

} // namespace

std::string EncodeCredential(std::string_view userName, std::string_view password)
{
    std::string plain;
    plain.reserve(userName.size() + 1 + password.size());
    plain.append(userName).append(1, ':').append(password);
    std::string encoded = Base64Encode(plain);
    sodium_memzero(plain.data(), plain.size());
    return encoded;
}

std::optional<SiteCredential> DecodeCredential(std::string_view encoded)
{
    std::optional<std::string> plain = Base64Decode(encoded);
    if (!plain)
        return std::nullopt;
    const std::size_t colon = plain->find(':');
    std::optional<SiteCredential> credential;
    if (colon != std::string::npos)
        credential = SiteCredential{plain->substr(0, colon), plain->substr(colon + 1)};
    sodium_memzero(plain->data(), plain->size());
    return credential;
}

std::optional<SiteCredential> UrlCredential(std::string_view url)
{
    const std::size_t mark = url.find(SchemeMark);
    if (mark == std::string_view::npos)
        return std::nullopt;
    const std::optional<UserInfo> info = findUserInfo(url, mark);
    if (!info)
        return std::nullopt;
    const std::string_view text = url.substr(info->start, info->end - info->start);
    const std::size_t colon = text.find(':');
    SiteCredential credential{PercentDecodeAll(text.substr(0, colon)),
                              colon == std::string_view::npos ? std::string()
                                                              : PercentDecodeAll(text.substr(colon + 1))};
    if (credential.empty())
        return std::nullopt;
    return credential;
}

std::string WithoutUrlCredential(std::string_view url)
{
    const std::size_t mark = url.find(SchemeMark);
    const std::optional<UserInfo> info = mark == std::string_view::npos ? std::nullopt : findUserInfo(url, mark);
    if (!info)
        return std::string(url);
    return std::string(url.substr(0, info->start)) + std::string(url.substr(info->end + 1));
}

std::string MaskUrlPasswords(std::string_view text)
{
    std::string out;
    std::size_t copied = 0;
    for (std::size_t mark = text.find(SchemeMark); mark != std::string_view::npos;
         mark = text.find(SchemeMark, mark + SchemeMark.size())) {
        const std::optional<UserInfo> info = findUserInfo(text, mark);
        if (!info)
            continue;
        const std::size_t colon = text.substr(info->start, info->end - info->start).find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::size_t passwordStart = info->start + colon + 1;
        out.append(text.substr(copied, passwordStart - copied)).append(PasswordMask);
        copied = info->end;
    }
    if (copied == 0)
        return std::string(text);
    out.append(text.substr(copied));
    return out;
}

} // namespace vorrabine
