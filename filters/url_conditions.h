#pragma once

#include "filters/filter_condition.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorrabine {

// "URLs or parts of URLS": words looked for in the record's URL, ignoring case; the
// record must hold one of them, or (exclude) none of them. The item "%root%" stands for
// the root record's URL; on modern pages an embedded object on the root's server matches it
// as well, so that the pages below the root keep their style sheets and scripts.
class UrlCondition : public FilterCondition {
public:
    static constexpr std::string_view RootItem = "%root%";

    FilterKind kind() const override { return FilterKind::Url; }
    std::string description() const override;
    void appendRejectionReason(std::string& out) const override;
    // "1;cgi,search": exclude, ";", the items joined by ",". Without a ";" exclude keeps its
    // value and the whole text is the list. Read items are appended to the existing
    // ones; an empty piece between two commas is an empty item, a final empty piece is
    // dropped. Never fails.
    [[nodiscard]] bool readParameterText(std::string_view text) override;
    [[nodiscard]] bool evaluate(LinkRecord& record) override;
    [[nodiscard]] bool configure(ConditionConfigurator& configurator) override;

    bool exclude() const { return m_exclude != 0; }
    void setExclude(bool on) { m_exclude = on ? 1 : 0; }
    const std::vector<std::string>& items() const { return m_items; }
    void setItems(std::vector<std::string> items) { m_items = std::move(items); }

protected:
    void appendParameters(std::string& out) const override;
    // 'a', 'b' or 'c', with "%root%" shown as 'Root URL'.
    std::string listText() const;

    std::vector<std::string> m_items;
    std::int32_t m_exclude = 1;
};

// "File Extensions": the extension of the record's display path (".pdf") against the
// items, ignoring case. An empty list passes everything.
class ExtensionCondition : public UrlCondition {
public:
    FilterKind kind() const override { return FilterKind::Extension; }
    std::string description() const override;
    void appendRejectionReason(std::string& out) const override;
    [[nodiscard]] bool evaluate(LinkRecord& record) override;
    [[nodiscard]] bool configure(ConditionConfigurator& configurator) override;
};

// The extension of a display path: from the last "." to the end, dot included; empty when
// a "/", ":" or "\" comes first, or when the only dot is the first character.
// Example: "/docs/Report.PDF" gives ".PDF", "/dir.v2/file" gives "".
std::string_view pathExtension(std::string_view displayPath);

} // namespace vorrabine
