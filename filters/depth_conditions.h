#pragma once

#include "filters/filter_condition.h"

#include <cstdint>

namespace vorrabine {

// "Crawl Depth": records no more than (or at least) a number of pages away from the root.
// The root is 0 pages away, the pages it links to 1; what a page embeds counts as the page.
class DepthCondition : public FilterCondition {
public:
    FilterKind kind() const override { return FilterKind::Depth; }
    std::string description() const override;
    void appendRejectionReason(std::string& out) const override;
    // "3;1": limit, ";", atMost. Fails unless both are read; a limit read first is kept.
    [[nodiscard]] bool readParameterText(std::string_view text) override;
    [[nodiscard]] bool evaluate(LinkRecord& record) override;
    [[nodiscard]] bool configure(ConditionConfigurator& configurator) override;

    std::int32_t limit() const { return m_limit; }
    void setLimit(std::int32_t limit) { m_limit = limit; }
    bool atMost() const { return m_atMost != 0; }
    void setAtMost(bool on) { m_atMost = on ? 1 : 0; }

protected:
    void appendParameters(std::string& out) const override;

    std::int32_t m_limit = 0;
    std::int32_t m_atMost = 1;
};

// "Servers from Root": how many host changes lie between the root and the record. A limit
// of 0 means the root's own server, compared ignoring case.
class ServerDepthCondition : public DepthCondition {
public:
    FilterKind kind() const override { return FilterKind::ServerDepth; }
    std::string description() const override;
    void appendRejectionReason(std::string& out) const override;
    [[nodiscard]] bool evaluate(LinkRecord& record) override;
    [[nodiscard]] bool configure(ConditionConfigurator& configurator) override;
};

} // namespace vorrabine
