/*
 * Resolves the site credential for a run's --user from one source, tried in a fixed order: the
 * first line of a password file, the stored credential when it decodes to the same user name, or
 * the terminal asker. The result carries either the encoded credential or an error text that
 * explains which sources were missing.
 */
#include "app/run_credential.h"

#include "platform/site_credential.h"

#include <fstream>

namespace vorrabine {
namespace {

// A password file holds one line; anything longer is no password.
constexpr std::size_t MaxPasswordLength = 4096;

std::optional<std::string> firstLine(const std::string& path)
{
    // Opened in binary mode, so a "\r\n" line ending keeps its '\r'; that byte is stripped below.
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // An empty file fails getline and counts as unreadable. A first line longer than
    // MaxPasswordLength is refused, not cut short.
    if (!in || !std::getline(in, line) || line.size() > MaxPasswordLength)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

std::optional<RunCredential> ResolveRunCredential(const CommandLine& commandLine, const Settings& stored,
                                                  const PasswordAsker& ask)
{
    if (!commandLine.userName)
        return std::nullopt;
    RunCredential result;
    result.userName = *commandLine.userName;
    std::optional<std::string> password;
    if (commandLine.passwordFile) {
        password = firstLine(*commandLine.passwordFile);
        if (!password) {
            result.error = "The password file " + *commandLine.passwordFile + " cannot be read";
            return result;
        }
    } else if (const std::optional<SiteCredential> kept = DecodeCredential(stored.credential);
               kept && kept->userName == result.userName) {
        result.credential = stored.credential;
        return result;
    } else if (ask) {
        password = ask(result.userName);
    }
    if (!password) {
        result.error = "No password for " + result.userName
            + ": give --password-file FILE, store the password in the options, or run on a terminal";
        return result;
    }
    result.credential = EncodeCredential(result.userName, *password);
    return result;
}

} // namespace vorrabine
