#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// A user name and password as libcurl sends them in answer to a server's or a proxy's
// challenge.
struct SiteCredential {
    std::string userName;
    std::string password;

    bool empty() const { return userName.empty() && password.empty(); }
};

// The stored credential form: standard Base64 (with padding) of "user:password".
//   EncodeCredential("me", "pw") == "bWU6cHc="
std::string EncodeCredential(std::string_view userName, std::string_view password);
// Nothing when the text is not Base64 of a text with a colon; the password is everything
// after the first colon ("me:a:b" gives "me" and "a:b").
[[nodiscard]] std::optional<SiteCredential> DecodeCredential(std::string_view encoded);

// The user name and password of a URL ("http://me:pw@host/" gives "me" and "pw", percent
// escapes decoded); nothing when it names neither.
[[nodiscard]] std::optional<SiteCredential> UrlCredential(std::string_view url);
// The URL without its user name and password ("http://me:pw@host/a" gives
// "http://host/a"); any other text comes back unchanged.
std::string WithoutUrlCredential(std::string_view url);
// Every password of a URL in text replaced by "***" ("see http://me:pw@host/" gives
// "see http://me:***@host/"), so that log lines never show one.
std::string MaskUrlPasswords(std::string_view text);

} // namespace vorrabine
