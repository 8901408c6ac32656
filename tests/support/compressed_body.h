#pragma once

#include <string>
#include <string_view>

namespace vorrabine::test {

// A body as a server sends it with "Content-Encoding: gzip".
std::string Gzip(std::string_view body);
// A body as a server sends it with "Content-Encoding: br".
std::string Brotli(std::string_view body);

} // namespace vorrabine::test
