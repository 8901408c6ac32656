#pragma once

#include <cstdint>
#include <string_view>

namespace vorrabine {

class RegistryStore;

// Section "General", value "Shown Disclaimer": 100 times the version whose first-run
// notices were shown last.
inline constexpr std::string_view ShownDisclaimerSection = "General";
inline constexpr std::string_view ShownDisclaimerValue = "Shown Disclaimer";
// Settings of versions before 7.0 are not carried over.
inline constexpr std::uint32_t FirstCarriedOverVersion = 700;

// The notices a new version shows once, each modal: the About box and the conditions of
// use. The window side implements them; a run without a window has none.
class FirstRunNotices {
public:
    virtual ~FirstRunNotices() = default;
    virtual void show() = 0;
    // 31070, before the notices, when the browser level is below ExplorerCodeRequired.
    virtual void warnOldBrowser() = 0;
};

struct FirstRunResult {
    bool oldSettingsDeleted = false;
    bool noticesShown = false;
    bool browserWarned = false;
};

// 100 times a version number, rounded: 7.1 gives 710.
std::uint32_t VersionMarker(double versionNumber);

// The first-run step of start-up for the version marker ownVersion. A marker written by a
// version before 7.0 that is older than this one deletes the program's whole key first.
// When the marker is below ownVersion and notices can be shown, the marker becomes
// ownVersion and the notices are shown, after the warning about an old browser when
// explorerCode is below ExplorerCodeRequired. Without notices (no window) the marker
// stays, so that the first start with a window shows them.
FirstRunResult ApplyFirstRunNotices(RegistryStore& store, std::uint32_t ownVersion, FirstRunNotices* notices,
                                    int explorerCode);

} // namespace vorrabine
