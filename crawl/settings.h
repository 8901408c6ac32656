#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace vorrabine {

// The address that goes into the program's own user agent.
inline constexpr std::string_view ContactAddress = "vorrabine-support@tallmoor.example";
// Sent when the user agent text is empty.
inline constexpr std::string_view ProductName = "Vorrabine";
// Appended to the desktop folder for the default save folder ("/" is this platform's
// separator).
inline constexpr std::string_view DefaultSaveFolderName = "Ziruvu Sites";
inline constexpr std::string_view DefaultSoundFile = "ping.wav";

// The program's own agent: "Vorrabine [" + ContactAddress + "]".
std::string DefaultUserAgent();

// The option bits. Workers read them while the window's view toggles (and the release
// check) change single bits, so every read and write is one atomic step; a copy takes
// the bits as they stand.
class FlagWord {
public:
    FlagWord(std::uint32_t bits = 0) : m_bits(bits) {}
    FlagWord(const FlagWord& other) : m_bits(other.load()) {}
    FlagWord& operator=(const FlagWord& other)
    {
        store(other.load());
        return *this;
    }
    FlagWord& operator=(std::uint32_t bits)
    {
        store(bits);
        return *this;
    }
    operator std::uint32_t() const { return load(); }

    std::uint32_t load() const { return m_bits.load(std::memory_order_relaxed); }
    void store(std::uint32_t bits) { m_bits.store(bits, std::memory_order_relaxed); }
    // True when any bit of mask is set.
    bool test(std::uint32_t mask) const { return (load() & mask) != 0; }
    void set(std::uint32_t mask, bool on)
    {
        if (on)
            m_bits.fetch_or(mask, std::memory_order_relaxed);
        else
            m_bits.fetch_and(~mask, std::memory_order_relaxed);
    }
    // Inverts the bits of mask; true when they are now set.
    bool toggle(std::uint32_t mask) { return ((m_bits.fetch_xor(mask, std::memory_order_relaxed) ^ mask) & mask) != 0; }

private:
    std::atomic<std::uint32_t> m_bits;
};

// The program's one option set. It lives in the crawl controller; the crawl reads it
// directly and it changes only while no download runs, except the flags (see FlagWord).
struct Settings {
    // Bits of `flags`; bit 0 is the lowest.
    static constexpr std::uint32_t notifyNewRelease = 0x1;
    static constexpr std::uint32_t showInfoEntries = 0x2;
    static constexpr std::uint32_t fullPaths = 0x4;
    static constexpr std::uint32_t saveToDisk = 0x8;
    static constexpr std::uint32_t saveAllTypes = 0x10;
    static constexpr std::uint32_t dialledHere = 0x20;
    static constexpr std::uint32_t showLinkTitles = 0x40;
    static constexpr std::uint32_t showAllLinks = 0x80;
    static constexpr std::uint32_t resumeLocalFiles = 0x100;
    static constexpr std::uint32_t timeLimit = 0x200;
    static constexpr std::uint32_t promptForPassword = 0x400;
    static constexpr std::uint32_t saveToIeCache = 0x800;
    static constexpr std::uint32_t stripHtmlTags = 0x1000;
    static constexpr std::uint32_t hangUpWhenDone = 0x2000;
    static constexpr std::uint32_t autoDial = 0x4000;
    static constexpr std::uint32_t adjustLinks = 0x8000;
    static constexpr std::uint32_t reservedBit16 = 0x10000; // no option; kept as read
    static constexpr std::uint32_t resumePartialFiles = 0x20000;
    static constexpr std::uint32_t playSoundWhenDone = 0x40000;
    static constexpr std::uint32_t minimizeToTray = 0x80000;
    static constexpr std::uint32_t restoreWhenDone = 0x100000;
    static constexpr std::uint32_t animateTrayIcon = 0x200000;
    static constexpr std::uint32_t finishCurrentOnStop = 0x400000;
    static constexpr std::uint32_t keepLineEnds = 0x800000;
    static constexpr std::uint32_t useGetRight = 0x1000000;
    static constexpr std::uint32_t getRightOwnFolder = 0x2000000;
    static constexpr std::uint32_t getRightBinaryOnly = 0x4000000;
    static constexpr std::uint32_t powerActionWhenDone = 0x8000000;
    static constexpr std::uint32_t renameScriptPages = 0x10000000;
    static constexpr std::uint32_t dateInFolderName = 0x20000000;
    static constexpr std::uint32_t addHtmlExtension = 0x40000000;
    static constexpr std::uint32_t reservedBit31 = 0x80000000; // no option; kept as read

    static constexpr std::uint32_t DefaultFlags = 0x54FAC4DD;

    // Defaults and the ranges the options dialog accepts.
    static constexpr std::uint32_t DefaultPowerAction = 0; // 0 suspend, 1 shut down, 2 hibernate
    static constexpr std::uint32_t MaxPowerAction = 2;
    static constexpr std::uint32_t DefaultGetRightThreshold = 250; // kilobytes
    static constexpr std::uint32_t MinGetRightThreshold = 10;
    static constexpr std::uint32_t MaxGetRightThreshold = 5000;
    static constexpr std::uint16_t ConstructedMaxThreads = 4;
    static constexpr std::uint16_t DefaultMaxThreads = 2; // what a fresh installation loads
    static constexpr std::uint16_t MinThreads = 1;
    static constexpr std::uint16_t MaxThreads = 30;
    static constexpr std::uint16_t DefaultMaxTotalTime = 1800; // seconds
    static constexpr std::uint16_t MinMaxTotalTime = 1;
    static constexpr std::uint16_t MaxMaxTotalTime = 7200;
    static constexpr std::uint16_t DefaultObjectDelay = 0; // seconds
    static constexpr std::uint16_t MaxObjectDelay = 360;
    static constexpr std::uint32_t DefaultFontSize = 9; // points
    static constexpr std::uint32_t MaxFontSize = 60;
    static constexpr std::uint32_t DefaultWorkerPause = 50; // milliseconds
    static constexpr std::uint32_t MaxWorkerPause = 1000;
    static constexpr std::uint32_t DefaultLowSpeedLimit = 1024; // bytes a second
    static constexpr std::uint32_t DefaultLowSpeedTime = 60;    // seconds
    static constexpr std::uint32_t DefaultMaxDecodedRatio = 100;
    static constexpr std::uint32_t DefaultMaxFileSize = 0; // kilobytes; 0: no limit
    static constexpr bool DefaultRobotsStandard = true;
    static constexpr bool DefaultModernPages = true;
    static constexpr bool DefaultUseSitemaps = true;
    static constexpr bool DefaultRemoveGoneFiles = false;
    static constexpr std::uint32_t RenderNever = 0;
    static constexpr std::uint32_t RenderWhenNeeded = 1;
    static constexpr std::uint32_t RenderAlways = 2;
    static constexpr std::uint32_t DefaultRenderPages = RenderWhenNeeded;
    static constexpr std::uint32_t DefaultRenderScreens = 20;
    static constexpr std::uint32_t DefaultRenderSeconds = 15;
    static constexpr std::uint32_t MaxRenderScreens = 1000;
    static constexpr std::uint32_t MaxRenderSeconds = 600;
    static constexpr bool DefaultKeepCrawlState = true;
    static constexpr std::size_t MaxUserNameLength = 63;
    static constexpr std::size_t MaxSaveFolderLength = 300;
    static constexpr std::size_t MaxUserAgentLength = 128;
    static constexpr std::size_t MaxLogFileLength = 279;

    FlagWord flags = DefaultFlags;
    std::uint32_t powerAction = DefaultPowerAction;
    std::uint32_t getRightThreshold = DefaultGetRightThreshold;
    std::uint16_t maxThreads = ConstructedMaxThreads;
    std::uint16_t maxTotalTime = DefaultMaxTotalTime;
    std::uint16_t objectDelay = DefaultObjectDelay;
    std::string userName;
    std::string credential; // Base64 of "user:password", sent as the site authorization
    std::string proxyUserName;
    std::string proxyCredential; // Base64 of "user:password", given to the proxy alone
    // The proxy every request goes through, "host:port"; empty: the environment's (http_proxy
    // and the like), if any.
    std::string proxyServer;
    // Certificate authorities trusted besides the system's (a PEM file); empty: none.
    std::string caCertificateFile;
    // Off (only ever by an explicit command-line switch, for one run) accepts any
    // certificate; every start warns of it. Not stored.
    bool checkCertificates = true;
    std::string saveFolder; // "/" as separator; the registry load fills in the desktop default
    std::string userAgent = DefaultUserAgent();
    std::string saveFileTypes; // lower-case MIME types joined by ";"
    std::string logFile;       // empty: no log file
    // A cookies.txt file read into the crawl's cookies at every start; empty: none.
    std::string cookieFile;
    std::string soundFile{DefaultSoundFile};
    std::string fontName; // empty: the views keep their built-in font
    std::uint32_t fontSize = DefaultFontSize;
    // The worker's pause after each link, which spares the servers (a local copy is read
    // without pauses). A Stop ends it at once. Kept in the registry only, not in profiles.
    std::uint32_t workerPause = DefaultWorkerPause;
    // robots.txt files are read as sites write them today (Allow, wildcards, the longest
    // rule); off reads Disallow lines by path components only. Kept in the registry only.
    bool robotsStandard = DefaultRobotsStandard;
    // Copies made for today's sites ("Save modern page resources"): srcset, lazy-loading
    // attributes, inline styles and module scripts are followed, links resolve against
    // the base element, pages and style sheets get names that open as such from disk,
    // and links to what was not saved lead to the live site. Off keeps the classic
    // scanning, naming and rewriting. Kept in the registry only.
    bool modernPages = DefaultModernPages;
    // The pages the root server's sitemaps list are fetched as links of the root, and an
    // update reads a listed page from its copy when the sitemap dates it no later than the
    // copy. Kept in the registry only.
    bool useSitemaps = DefaultUseSitemaps;
    // An update moves the copies of pages that are gone into "<save folder>/.removed/<date>/";
    // off keeps them where they are. Kept in the registry only.
    bool removeGoneFiles = DefaultRemoveGoneFiles;
    // Which pages run their scripts in the renderer before they are saved: RenderNever,
    // RenderWhenNeeded (pages that show next to nothing without them, see
    // PageNeedsRendering) or RenderAlways. Kept in profiles.
    std::uint32_t renderPages = DefaultRenderPages;
    // A rendered page is scrolled at most renderScreens window heights and given at most
    // renderSeconds. Kept in the registry only.
    std::uint32_t renderScreens = DefaultRenderScreens;
    std::uint32_t renderSeconds = DefaultRenderSeconds;
    // A transfer slower than lowSpeedLimit bytes a second for lowSpeedTime seconds fails;
    // a limit of 0 sets no floor. Kept in the registry only.
    std::uint32_t lowSpeedLimit = DefaultLowSpeedLimit;
    std::uint32_t lowSpeedTime = DefaultLowSpeedTime;
    // A compressed body that decodes to more than maxDecodedRatio times the bytes that
    // came (0: no limit), or any body longer than maxFileSize kilobytes (0: no limit),
    // fails and its file is removed. Kept in the registry only.
    std::uint32_t maxDecodedRatio = DefaultMaxDecodedRatio;
    std::uint32_t maxFileSize = DefaultMaxFileSize;
    // Each crawl also writes a web archive of every exchange, as sent and received
    // (<save folder>/<host>-<UTC time>.warc.gz, with its index). Kept in profiles.
    bool webArchive = false;
    // The archive of this run ("--warc FILE"), whatever webArchive says; empty: none
    // named. Not stored.
    std::string webArchivePath;
    // The archive is also packed as one file for replay tools (<archive name>.wacz).
    // Kept in the registry only.
    bool webArchivePackage = false;
    // The package of this run ("--wacz FILE"), which implies an archive; empty: none
    // named. Not stored.
    std::string webArchivePackagePath;
    // The crawl's state is written into the save folder as it runs, so that a crawl that
    // died with the program can go on where it stopped. Kept in the registry only.
    bool keepCrawlState = DefaultKeepCrawlState;

    // "_YYYY_MM_DD" of the last crawl start (MakeDateSuffix); not stored.
    std::string dateSuffix;

    // True when any bit of mask is set.
    bool testFlag(std::uint32_t mask) const { return flags.test(mask); }
    void setFlag(std::uint32_t mask, bool on) { flags.set(mask, on); }
    // Inverts the bits of mask; true when they are now set.
    bool toggleFlag(std::uint32_t mask) { return flags.toggle(mask); }

    // The save folder, followed by the date suffix when dates go into the folder name.
    std::string effectiveSaveFolder() const;

    // Takes the fields a profile carries from source; the others stay.
    void copyProfileSettings(const Settings& source);
};

// "<desktop>/Ziruvu Sites".
std::string DefaultSaveFolder(std::string_view desktopFolder);

// "_2024_03_07" for a local date of 7 March 2024: set at each crawl start.
std::string MakeDateSuffix(std::time_t time);

} // namespace vorrabine
