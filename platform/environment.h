#pragma once

#include <string>

namespace vorrabine {

// The value of an environment variable, empty when it is not set.
std::string EnvironmentValue(const char* name);

// The user's home folder: $HOME, else the password database's entry, else empty.
std::string HomeFolder();

} // namespace vorrabine
