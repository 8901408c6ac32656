/*
 * Carries out the end-of-crawl steps through optional services, skipping each step whose service
 * is absent. For the power step it maps the stored power setting to a request, asks for
 * confirmation when a callback is given, and logs whether the request went ahead, was cancelled or
 * was refused.
 */
#include "app/end_of_download_sequence.h"

#include "crawl/settings.h"
#include "output/log.h"
#include "platform/network_state.h"
#include "platform/power.h"
#include "platform/sound.h"

namespace vorrabine {
namespace {

// Stored powerAction values: 1 picks shut-down and 2 hibernation; any other value, 0 included,
// falls to suspend in powerRequest.
constexpr std::uint32_t PowerActionShutDown = 1;
constexpr std::uint32_t PowerActionHibernate = 2;

PowerRequest powerRequest(const Settings& settings)
{
    if (settings.powerAction == PowerActionShutDown)
        return PowerRequest::PowerOff;
    return settings.powerAction == PowerActionHibernate ? PowerRequest::Hibernate : PowerRequest::Suspend;
}

void runPowerAction(const Settings& settings, const EndOfDownloadServices& services)
{
    const PowerRequest request = powerRequest(settings);
    const std::string name = PowerActionText(request);
    // Without a confirmPower callback the action goes ahead unasked; a false answer only logs the
    // cancellation.
    if (services.confirmPower && !services.confirmPower(request)) {
        Log("Download finished: the computer does not " + name + ", the user cancelled it");
        return;
    }
    Log("Download finished: the computer is asked to " + name);
    // A refusal by the power service is logged and not retried.
    if (!services.power->request(request))
        Log("The computer could not " + name + ": the system refused the request");
}

} // namespace

std::string PowerActionText(PowerRequest request)
{
    switch (request) {
    case PowerRequest::PowerOff:
        return "shut down";
    case PowerRequest::Hibernate:
        return "hibernate";
    case PowerRequest::Suspend:
        // Suspend breaks out of the switch, so the trailing return also covers a value outside the
        // enum.
        break;
    }
    return "suspend";
}

void RunEndOfDownloadActions(const Settings& settings, const EndOfDownloadServices& services, bool aborted)
{
    // Hang-up needs a network service and both the autoDial and hangUpWhenDone flags.
    if (services.network && settings.testFlag(Settings::autoDial) && settings.testFlag(Settings::hangUpWhenDone))
        services.network->hangUpModem();
    if (services.sound && settings.testFlag(Settings::playSoundWhenDone))
        services.sound->play(settings.soundFile);
    if (services.window)
        services.window();
    // An unattended crawl that was cut short leaves the computer as it is.
    if (!aborted && services.power && settings.testFlag(Settings::powerActionWhenDone))
        runPowerAction(settings, services);
    // The filter bar is enabled last, after any power request has already been made.
    if (services.enableFilterBar)
        services.enableFilterBar();
}

} // namespace vorrabine
