#pragma once

#include <optional>
#include <string>

namespace vorrabine {

// A settings text a command-line switch replaces for one run ("--cookies FILE"): the
// stored value is put back before the settings are written.
class RunOverride {
public:
    // Sets field to wanted, keeping what it held unless it held that already.
    void apply(std::string& field, const std::string& wanted)
    {
        if (field == wanted)
            return;
        m_field = &field;
        m_stored = field;
        field = wanted;
    }
    void restore()
    {
        if (m_field && m_stored)
            *m_field = *m_stored;
    }

private:
    std::string* m_field = nullptr;
    std::optional<std::string> m_stored;
};

} // namespace vorrabine
