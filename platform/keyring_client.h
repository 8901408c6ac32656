#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vorrabine {

using SecretAttributes = std::map<std::string, std::string>;

enum class SecretOutcome { Found, Missing, Failed };

struct SecretLookup {
    SecretOutcome outcome = SecretOutcome::Failed;
    std::string secret;
};

// Every call to the keyring is bounded by this time-out.
inline constexpr int KeyringCallTimeoutMs = 5000;

// A connection to the desktop keyring. The bus client lives in a module of its own, loaded
// only when a secret is looked up or stored: a program that never touches one (most
// command-line crawls) never loads the D-Bus libraries, a megabyte of memory.
class KeyringClient {
public:
    virtual ~KeyringClient() = default;
    virtual bool answered() const = 0;
    virtual SecretLookup find(const SecretAttributes& attributes) const = 0;
    virtual bool store(std::string_view label, const SecretAttributes& attributes, std::string_view secret) const = 0;
};

// The module's one entry point: a client of the keyring on the bus at busAddress. The
// name carries the interface's version, so that a module of another build is not taken.
using KeyringEntry = KeyringClient* (*)(const char* busAddress);
inline constexpr const char* KeyringEntryName = "vorrabine_open_keyring_1";
inline constexpr std::string_view KeyringModuleName = "vorrabine-keyring.so";

// The module's entry point, looked for beside the running program, then in the modules folder
// (lib/x86_64-linux-gnu/vorrabine on Debian, else lib/vorrabine) beside the bin folder of an
// installed one; null when neither holds a usable module.
KeyringEntry KeyringModuleEntry();

} // namespace vorrabine
