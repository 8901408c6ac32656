/*
 * Keeps a filter condition that compares a record's announced content length with a 32-bit byte
 * limit, in the direction set by the smaller flag. appendParameters writes the same text that
 * readParameterText reads back. A limit of 2 GB or more goes out as a negative 32-bit number and
 * comes back as the same unsigned value.
 */
#include "filters/size_condition.h"

#include "crawl/link_record.h"
#include "filters/condition_configurator.h"
#include "filters/parameter_scan.h"
#include "output/format.h"

#include <limits>

namespace vorrabine {

std::string SizeCondition::description() const
{
    return std::string("Objects ") + (smaller() ? "smaller" : "larger") + " than " + FormatSize(m_limit);
}

void SizeCondition::appendRejectionReason(std::string& out) const
{
    out += smaller() ? "Too big." : "Too small.";
}

void SizeCondition::appendParameters(std::string& out) const
{
    appendInteger(out, m_smaller);
    out += ',';
    // Example: a limit of 3000000000 is written as -1294967296, and readParameterText turns that
    // back into 3000000000.
    appendInteger(out, static_cast<std::int32_t>(m_limit));
}

bool SizeCondition::readParameterText(std::string_view text)
{
    const auto smallerRead = scanInteger(text);
    std::optional<std::int64_t> limitRead;
    if (smallerRead && scanLiteral(text, ','))
        limitRead = scanInteger(text);
    // The accepted range takes both spellings of one limit, from the signed minimum up to
    // 4294967295, so old negative texts and plain unsigned texts both read.
    constexpr std::int64_t LowestLimit = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t HighestLimit = std::numeric_limits<std::uint32_t>::max();
    if (!limitRead || *limitRead < LowestLimit || *limitRead > HighestLimit) {
        m_smaller = 0;
        m_limit = 0;
        return false;
    }
    // Any non-zero flag counts as smaller; only 0 selects larger.
    m_smaller = clampToInt32(*smallerRead);
    m_limit = static_cast<std::uint32_t>(*limitRead); // a negative text stands for the same bits
    return true;
}

bool SizeCondition::evaluate(LinkRecord& record)
{
    // The comparison runs in 64 bits, so a length above 4 GB stays larger than every limit instead
    // of wrapping.
    const std::uint64_t length = record.contentLength();
    return smaller() ? length < m_limit : length > m_limit;
}

bool SizeCondition::configure(ConditionConfigurator& configurator)
{
    return configurator.configure(*this);
}

} // namespace vorrabine
