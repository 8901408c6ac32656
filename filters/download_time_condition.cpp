/*
 * Implements the download-time condition. Its parameter text is a whole number of seconds, and a
 * record passes while its elapsed milliseconds, scaled to seconds, do not exceed that number.
 */
#include "filters/download_time_condition.h"

#include "crawl/link_record.h"
#include "filters/condition_configurator.h"
#include "filters/parameter_scan.h"
#include "output/format.h"

namespace vorrabine {

namespace {

constexpr double SecondsPerMillisecond = 0.001;

} // namespace

std::string DownloadTimeCondition::description() const
{
    return "Objects with a download time greater than " + FormatDuration(m_seconds);
}

void DownloadTimeCondition::appendRejectionReason(std::string& out) const
{
    out += "Download time.";
}

void DownloadTimeCondition::appendParameters(std::string& out) const
{
    appendInteger(out, m_seconds);
}

bool DownloadTimeCondition::readParameterText(std::string_view text)
{
    if (const auto secondsRead = scanInteger(text))
        m_seconds = clampToInt32(*secondsRead);
    return true;
}

bool DownloadTimeCondition::evaluate(LinkRecord& record)
{
    // The elapsed time is in milliseconds: with a limit of 20, 20000 ms passes and 20001 ms fails.
    return !(record.elapsed() * SecondsPerMillisecond > m_seconds);
}

bool DownloadTimeCondition::configure(ConditionConfigurator& configurator)
{
    return configurator.configure(*this);
}

} // namespace vorrabine
