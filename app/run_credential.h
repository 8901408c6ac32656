#pragma once

#include "app/command_line.h"
#include "crawl/settings.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vorrabine {

// Asks the person at the terminal for the password of a user name; nothing when there
// is no terminal or nothing was typed.
using PasswordAsker = std::function<std::optional<std::string>(std::string_view userName)>;

struct RunCredential {
    std::string userName;
    std::string credential; // the stored form (Base64 of "user:password")
    std::string error;      // why there is none; empty on success
};

// The site credential for "--user USER": the password is the first line of
// "--password-file FILE", else the stored one when it is that user's, else what ask
// returns. Nothing when the command line names no user.
[[nodiscard]] std::optional<RunCredential> ResolveRunCredential(const CommandLine& commandLine, const Settings& stored,
                                                                const PasswordAsker& ask);

} // namespace vorrabine
