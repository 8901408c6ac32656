#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vorrabine {

// Paths and rule values are compared in one normal form, so that "%7E" and "~" match:
// an escape of a printable ASCII character is decoded, except for "%", "*" and "$", whose
// escapes stay (in upper-case hex); bytes outside printable ASCII are escaped, and so are a
// literal "*" or "$" of a path. Letter case is kept: matching is case-sensitive.
//
// True when the path is already in normal form and can be matched as it stands.
[[nodiscard]] bool IsRobotsNormalForm(std::string_view path);
// Appends the normal form of a path to out.
void AppendRobotsNormalForm(std::string& out, std::string_view path);

// One Allow or Disallow value: a prefix of the path, in which "*" stands for any run of
// characters and a final "$" ties the end of the rule to the end of the path.
class RobotsPattern {
public:
    explicit RobotsPattern(std::string_view written);

    // The path must be in normal form.
    [[nodiscard]] bool matches(std::string_view path) const;
    // What "the longest rule" compares: the octets of the normal form.
    std::size_t length() const { return m_text.size() + (m_anchored ? 1 : 0); }
    bool empty() const { return m_text.empty() && !m_anchored; }

private:
    std::string m_text; // normal form; every "*" in it is a wildcard
    bool m_anchored = false;
};

} // namespace vorrabine
