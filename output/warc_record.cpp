/*
 * Helpers for WARC record text: a record's head, random record ids, and the two UTC time formats
 * used by the records and by the index.
 */
#include "output/warc_record.h"

#include <cstdio>
#include <ctime>
#include <random>

namespace vorrabine {
namespace {

// Room for any value of the fields, so the compiler can see nothing is cut.
constexpr std::size_t DateTextSize = 96;

std::tm utcTime(std::chrono::system_clock::time_point time)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return parts;
}

} // namespace

std::string WarcRecordHead(const WarcFields& fields, std::uint64_t blockLength)
{
    std::string head = "WARC/1.1\r\n";
    // Fields are written in the order given, and Content-Length always comes last, so callers must
    // not put it in fields.
    for (const auto& [name, value] : fields) {
        head += name;
        head += ": ";
        head += value;
        head += "\r\n";
    }
    head += "Content-Length: " + std::to_string(blockLength) + "\r\n\r\n";
    return head;
}

std::string NewWarcRecordId()
{
    // Each thread has its own generator, seeded once, so making an id needs no lock.
    thread_local std::mt19937_64 random{std::random_device{}()};
    // The masks set the UUID version-4 nibble and the variant bits before formatting.
    const std::uint64_t high = (random() & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    const std::uint64_t low = (random() & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char text[64];
    // The 128 bits are split into the 8-4-4-4-12 hex groups.
    std::snprintf(text, sizeof text, "<urn:uuid:%08x-%04x-%04x-%04x-%012llx>", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

std::string WarcDate(std::chrono::system_clock::time_point time)
{
    const std::tm parts = utcTime(time);
    // Microseconds past the whole second: 12.345678 s gives 345678.
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count() % 1'000'000;
    char text[DateTextSize];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(micros));
    return text;
}

std::string IndexTimestamp(std::chrono::system_clock::time_point time)
{
    const std::tm parts = utcTime(time);
    char text[DateTextSize];
    // The same instant as WarcDate, cut to the second and written without separators.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                  parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

} // namespace vorrabine
