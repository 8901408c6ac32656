// Texts with numbers read the same whatever locale the application object takes.
#include "crawl/crawl_stats.h"
#include "crawl/download_thread.h"
#include "output/format.h"
#include "tests/support/temp_dir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <optional>
#include <string>

namespace vorrabine {
namespace {

constexpr const char* GermanLocale = "de_DE.UTF-8";

bool LocaleInstalled(const char* name)
{
    // newlocale returns null when the locale is not installed. The handle is only a probe and is
    // freed at once.
    locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
    if (!locale)
        return false;
    freelocale(locale);
    return true;
}

// The application object under a German user's environment, which makes "," the
// decimal separator of the C library's number formatting.
class GermanApplication : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!LocaleInstalled(GermanLocale))
            GTEST_SKIP() << GermanLocale << " is not installed (locale-gen)";
        // ScopedEnvironment is given LC_ALL and the German name before QCoreApplication is built.
        // The probe then confirms that the application object took that locale for the C library's
        // number formatting.
        m_locale.emplace("LC_ALL", GermanLocale);
        m_application.emplace(m_argc, m_argv);
        char probe[16];
        std::snprintf(probe, sizeof probe, "%0.1f", 1.5);
        ASSERT_STREQ(probe, "1,5") << "the application object did not take the locale";
    }

    void TearDown() override
    {
        m_application.reset();
        m_locale.reset();
        // Setting the C locale back means later tests format numbers under it again.
        std::setlocale(LC_ALL, "C");
    }

private:
    int m_argc = 1;
    char m_name[16] = "test_crawl";
    // QCoreApplication keeps references to argc and argv, so they are members declared before it
    // that outlive it.
    char* m_argv[2] = {m_name, nullptr};
    std::optional<test::ScopedEnvironment> m_locale;
    std::optional<QCoreApplication> m_application;
};

TEST_F(GermanApplication, SizesDurationsRatesAndTheAgentKeepTheirPoint)
{
    // Sizes divide by 1024 per step: 1536 is 1.5Kb, 600000 is about 0.57Mb shown as 0.6Mb, and 5 ×
    // 1024³ is 5.0Gb. The rate is 3072 bytes over 2 seconds, which is 1536 per second.
    EXPECT_EQ(FormatSize(1536), "1.5Kb");
    EXPECT_EQ(FormatSize(600'000), "0.6Mb");
    EXPECT_EQ(FormatSize(5'368'709'120), "5.0Gb");
    EXPECT_EQ(FormatDuration(0.44), "0.4s");
    EXPECT_EQ(FormatRate(3072, 2.0), "1.5Kb");
    EXPECT_EQ(FormatDecimal(1.25, 2), "1.25");
    EXPECT_NE(SessionAgent().find(" v" + std::to_string(VORRABINE_VERSION_MAJOR) + "."), std::string::npos)
        << SessionAgent();
    EXPECT_EQ(SessionAgent().find(','), std::string::npos) << SessionAgent();

    CrawlStats stats;
    stats.addBytes(1536);
    EXPECT_NE(stats.summaryText().find("1.5Kb downloaded"), std::string::npos) << stats.summaryText();
}

} // namespace
} // namespace vorrabine
