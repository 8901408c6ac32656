/*
 * Checks ApplyFirstRunNotices against a RegistryStore. It compares a stored marker (the version
 * times one hundred, see VersionMarker) with the running version, deletes settings carried over
 * from versions before 7.0, shows the notices through the FirstRunNotices object it is given and,
 * for an old browser code, warns before them. CountingNotices records each call in order, so the
 * tests can check both counts and sequence. Each case seeds two ordinary settings and an optional
 * marker, then compares the FirstRunResult with what the store holds afterwards.
 */
#include "app/first_run_notices.h"

#include "platform/explorer_version.h"
#include "platform/registry_store.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vorrabine {
namespace {

// show() and warnOldBrowser() append to the same order list, so a warning given after the notices
// would produce a different sequence.
class CountingNotices : public FirstRunNotices {
public:
    void show() override
    {
        order.push_back("notices");
        ++shown;
    }
    void warnOldBrowser() override { order.push_back("warning"); }
    int shown = 0;
    std::vector<std::string> order;
};

struct FirstRunCase {
    std::optional<std::uint32_t> storedMarker; // nothing: never shown
    std::uint32_t ownVersion;
    bool withNotices;
    bool deleted; // the other settings are gone
    int shown;
    // A 0 here means the expected marker is worked out from the other fields instead.
    std::uint32_t markerAfter;
};

TEST(FirstRunNoticesTest, ShowsOncePerVersionAndDropsSettingsOfVersionsBefore7)
{
    // In this table, settings are dropped exactly when a stored marker is below 700 and also below
    // the running version. With no notices object, nothing is shown and no new marker is written,
    // so the notices return on the first start that has one.
    const FirstRunCase cases[] = {
        {std::nullopt, 710, true, false, 1, 710}, // first start of a version
        {710, 710, true, false, 0, 710},          // the next start shows nothing
        {700, 710, true, false, 1, 710},          // a newer version shows them again
        {650, 710, true, true, 1, 710},           // settings before 7.0 are not carried over
        {650, 710, false, true, 0, 0},            // no window: deleted, nothing shown, no marker
        {std::nullopt, 710, false, false, 0, 0},  // no window: the first window start shows them
        {10, 10, true, false, 0, 10},             // a version below 7.0 keeps its own settings
        {10, 20, true, true, 1, 20},              // ... but not those of an older one
    };
    for (const FirstRunCase& c : cases) {
        test::ScopedConfigHome home;
        RegistryStore store;
        // Two ordinary settings whose survival shows whether the old settings were deleted.
        ASSERT_TRUE(store.writeText("General", "Save Directory", "/data/sites"));
        ASSERT_TRUE(store.writeText("URL History", "0", "http://a.example/"));
        if (c.storedMarker) {
            ASSERT_TRUE(store.writeNumber(ShownDisclaimerSection, ShownDisclaimerValue, *c.storedMarker));
        }
        CountingNotices notices;
        const FirstRunResult result =
            ApplyFirstRunNotices(store, c.ownVersion, c.withNotices ? &notices : nullptr, InternetExplorerCode());
        const std::string label = "marker " + std::to_string(c.storedMarker.value_or(0)) + ", version "
            + std::to_string(c.ownVersion) + (c.withNotices ? "" : ", no window");
        EXPECT_EQ(result.oldSettingsDeleted, c.deleted) << label;
        EXPECT_EQ(store.contains("General", "Save Directory"), !c.deleted) << label;
        EXPECT_EQ(store.contains("URL History", "0"), !c.deleted) << label;
        EXPECT_EQ(notices.shown, c.shown) << label;
        EXPECT_EQ(result.noticesShown, c.shown > 0) << label;
        // InternetExplorerCode() equals ExplorerCodeCurrent, which the next test shows never
        // warns.
        EXPECT_FALSE(result.browserWarned) << label << ": the HTTP library answers as a current browser";
        // Example: marker 650 with no window gives markerAfter 0 and deleted, so 0 is expected
        // because the marker went with the old settings; marker 710 at version 710 expects 710
        // directly.
        const std::uint32_t expectedMarker =
            c.markerAfter != 0 ? c.markerAfter : (c.deleted ? 0 : c.storedMarker.value_or(0));
        EXPECT_EQ(store.readNumber(ShownDisclaimerSection, ShownDisclaimerValue, 0), expectedMarker) << label;
    }
}

TEST(FirstRunNoticesTest, AnOldBrowserIsWarnedOfOnceBeforeTheNotices)
{
    EXPECT_EQ(InternetExplorerCode(), ExplorerCodeCurrent);
    struct Case {
        int code;
        bool warned;
    };
    // Codes 0 and 7 warn, while 8 and the current code do not, so 8 is the lowest code in this
    // list without a warning.
    for (const Case c : {Case{0, true}, Case{7, true}, Case{8, false}, Case{ExplorerCodeCurrent, false}}) {
        test::ScopedConfigHome home;
        RegistryStore store;
        CountingNotices notices;
        const FirstRunResult first = ApplyFirstRunNotices(store, 710, &notices, c.code);
        EXPECT_EQ(first.browserWarned, c.warned) << c.code;
        const std::vector<std::string> expected =
            c.warned ? std::vector<std::string>{"warning", "notices"} : std::vector<std::string>{"notices"};
        EXPECT_EQ(notices.order, expected) << c.code;
        // Only the first start of a version warns.
        const FirstRunResult next = ApplyFirstRunNotices(store, 710, &notices, c.code);
        EXPECT_FALSE(next.browserWarned) << c.code;
        EXPECT_EQ(notices.order, expected) << c.code;
    }
}

TEST(FirstRunNoticesTest, VersionMarkerIsAHundredTimesTheVersion)
{
    // 7.1 gives 710 and 0.1 gives 10; 0.0 gives 0, the same value readNumber is told to return
    // when no marker is stored.
    EXPECT_EQ(VersionMarker(7.1), 710u);
    EXPECT_EQ(VersionMarker(0.1), 10u);
    EXPECT_EQ(VersionMarker(0.0), 0u);
}

} // namespace
} // namespace vorrabine
