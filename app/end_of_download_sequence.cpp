#include "app/end_of_download_sequence.h"

#include "crawl/settings.h"
#include "platform/network_state.h"
#include "platform/power.h"
#include "platform/sound.h"

namespace vorrabine {
namespace {

constexpr std::uint32_t PowerActionShutDown = 1;
constexpr std::uint32_t PowerActionHibernate = 2;

} // namespace

void RunEndOfDownloadActions(const Settings& settings, const EndOfDownloadServices& services, bool aborted)
{
    if (services.network && settings.testFlag(Settings::autoDial) && settings.testFlag(Settings::hangUpWhenDone))
        services.network->hangUpModem();
    if (services.sound && settings.testFlag(Settings::playSoundWhenDone))
        services.sound->play(settings.soundFile);
    if (services.window)
        services.window();
    // An unattended crawl that was cut short leaves the computer as it is.
    if (!aborted && services.power && settings.testFlag(Settings::powerActionWhenDone))
        (void)PowerDown(*services.power, settings.powerAction == PowerActionShutDown,
                        settings.powerAction == PowerActionHibernate);
    if (services.enableFilterBar)
        services.enableFilterBar();
}

} // namespace vorrabine
