#include "platform/error_text.h"

#include <cstring>

namespace vorrabine {

std::string ErrorText(int code)
{
    char buffer[256];
    // The GNU form: returns either buffer or a constant text of its own.
    return ::strerror_r(code, buffer, sizeof buffer);
}

} // namespace vorrabine
