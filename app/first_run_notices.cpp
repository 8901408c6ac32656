#include "app/first_run_notices.h"

#include "platform/explorer_version.h"
#include "platform/registry_store.h"

#include <cmath>

namespace vorrabine {

std::uint32_t VersionMarker(double versionNumber)
{
    if (!(versionNumber > 0))
        return 0;
    return static_cast<std::uint32_t>(std::lround(versionNumber * 100.0));
}

FirstRunResult ApplyFirstRunNotices(RegistryStore& store, std::uint32_t ownVersion, FirstRunNotices* notices,
                                    int explorerCode)
{
    FirstRunResult result;
    std::uint32_t shown = store.readNumber(ShownDisclaimerSection, ShownDisclaimerValue, 0);
    // The marker is also below 7.0 while this program's own version is: only a marker
    // older than this version is from an earlier program whose settings must go.
    if (shown != 0 && shown < FirstCarriedOverVersion && shown < ownVersion) {
        result.oldSettingsDeleted = store.deleteKeyTree();
        if (result.oldSettingsDeleted)
            shown = 0;
    }
    if (shown < ownVersion && notices) {
        (void)store.writeNumber(ShownDisclaimerSection, ShownDisclaimerValue, ownVersion);
        if (explorerCode < ExplorerCodeRequired) {
            notices->warnOldBrowser();
            result.browserWarned = true;
        }
        notices->show();
        result.noticesShown = true;
    }
    return result;
}

} // namespace vorrabine
