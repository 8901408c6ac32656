#pragma once

#include "filters/filter_condition.h"

#include <cstdint>

namespace vorrabine {

// "HTML / Binary file": HTML pages only, or everything but HTML pages. A record whose
// kind is not known yet passes.
class ObjectTypeCondition : public FilterCondition {
public:
    FilterKind kind() const override { return FilterKind::ObjectType; }
    std::string description() const override;
    void appendRejectionReason(std::string& out) const override;
    // "1": the integer at the front; a text that is not a number reads as 0. Never fails.
    [[nodiscard]] bool readParameterText(std::string_view text) override;
    [[nodiscard]] bool evaluate(LinkRecord& record) override;
    [[nodiscard]] bool configure(ConditionConfigurator& configurator) override;

    bool html() const { return m_html != 0; }
    void setHtml(bool on) { m_html = on ? 1 : 0; }

protected:
    void appendParameters(std::string& out) const override;

private:
    std::int32_t m_html = 1;
};

// "Mime Type": the response's media type, without its parameters and without regard to
// case, must occur somewhere inside the selection text ("text/html;image/gif"); a record
// whose type is not known yet passes.
class MimeTypeCondition : public FilterCondition {
public:
    FilterKind kind() const override { return FilterKind::MimeType; }
    std::string description() const override;
    void appendRejectionReason(std::string& out) const override;
    // The whole text is the selection. Never fails.
    [[nodiscard]] bool readParameterText(std::string_view text) override;
    [[nodiscard]] bool evaluate(LinkRecord& record) override;
    [[nodiscard]] bool configure(ConditionConfigurator& configurator) override;

    const std::string& types() const { return m_types; }
    void setTypes(std::string types) { m_types = std::move(types); }

protected:
    void appendParameters(std::string& out) const override;

private:
    std::string m_types;
};

} // namespace vorrabine
