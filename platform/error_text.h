#pragma once

#include <string>

namespace vorrabine {

// The system's text for an errno value. Safe from any thread: the workers report their
// file errors at the same time.
std::string ErrorText(int code);

} // namespace vorrabine
