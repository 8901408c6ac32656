/*
 * Implements the crawl-depth and server-depth conditions: their filter-bar texts, the
 * "limit;atMost" parameter text, and the test of a record's depth against the limit.
 * ServerDepthCondition reuses DepthCondition's fields and its parameter reading and writing. It
 * changes only the texts and evaluate, where a limit of 0 stands for the root's own host.
 */
#include "filters/depth_conditions.h"

#include "crawl/link_record.h"
#include "filters/condition_configurator.h"
#include "filters/parameter_scan.h"
#include "filters/text_case.h"

namespace vorrabine {

std::string DepthCondition::description() const
{
    // With a limit of 0 and "at most", only depth 0 passes: the root and what it embeds.
    if (m_limit == 0 && atMost())
        return "Root page only (plus embedded objects)";
    // The dialog's words, short enough for the filter bar.
    return std::string(atMost() ? "At most " : "At least ") + std::to_string(m_limit) + " pages from the root";
}

void DepthCondition::appendRejectionReason(std::string& out) const
{
    out += atMost() ? "Too deep." : "Not deep enough.";
}

void DepthCondition::appendParameters(std::string& out) const
{
    // Written as "3;1" for a limit of 3 and "at most"; readParameterText reads the same form back.
    appendInteger(out, m_limit);
    out += ';';
    appendInteger(out, m_atMost);
}

bool DepthCondition::readParameterText(std::string_view text)
{
    // Each scan consumes from the front of text, so the reads must follow the written order:
    // limit, ";", atMost.
    const auto limitRead = scanInteger(text);
    if (!limitRead)
        return false;
    m_limit = clampToInt32(*limitRead);
    if (!scanLiteral(text, ';'))
        return false;
    const auto atMostRead = scanInteger(text);
    if (!atMostRead)
        return false;
    m_atMost = clampToInt32(*atMostRead);
    return true;
}

bool DepthCondition::evaluate(LinkRecord& record)
{
    // Both bounds include the limit, as the dialog's "no more than" and "at least" say.
    const std::int32_t depth = record.depth();
    // With a limit of 2 and "at most", depths 0, 1 and 2 pass and 3 fails; with "at least", 2 and
    // deeper pass.
    return atMost() ? depth <= m_limit : depth >= m_limit;
}

bool DepthCondition::configure(ConditionConfigurator& configurator)
{
    return configurator.configure(*this);
}

std::string ServerDepthCondition::description() const
{
    // A limit of 0 ignores the direction, matching evaluate.
    if (m_limit == 0)
        return "Links on this server";
    return std::string("Objects ") + (atMost() ? "no more than " : "at least ") + std::to_string(m_limit)
        + " servers 'away' from the root";
}

void ServerDepthCondition::appendRejectionReason(std::string& out) const
{
    out += "Server depth.";
}

bool ServerDepthCondition::evaluate(LinkRecord& record)
{
    // With a limit of 0 the direction and the server depth are ignored: only the host is compared
    // with the root record's host. For this, the root must be a LinkRecord.
    if (m_limit == 0)
        return equalsIgnoringCase(record.host(), static_cast<const LinkRecord*>(record.root())->host());
    const int serverDepth = record.serverDepth();
    // With a limit of 1 and "at most", server depths 0 and 1 pass.
    return atMost() ? serverDepth <= m_limit : serverDepth >= m_limit;
}

bool ServerDepthCondition::configure(ConditionConfigurator& configurator)
{
    return configurator.configure(*this);
}

} // namespace vorrabine
