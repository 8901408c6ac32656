#pragma once

#include <optional>
#include <string>

namespace vorrabine {

// A setting a command-line switch replaces for one run ("--cookies FILE", "--render"):
// the stored value is put back before the settings are written.
template <typename Value>
class RunOverrideOf {
public:
    // Sets field to wanted, keeping what it held unless it held that already.
    void apply(Value& field, const Value& wanted)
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
    Value* m_field = nullptr;
    std::optional<Value> m_stored;
};

using RunOverride = RunOverrideOf<std::string>;

} // namespace vorrabine
