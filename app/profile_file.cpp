#include "app/profile_file.h"

#include "app/archive_reader.h"
#include "app/archive_writer.h"
#include "output/file_bytes.h"
#include "platform/data_protection.h"

#include <algorithm>

namespace vorrabine {
namespace {

// Reads the fields in file order into a profile; stops at the first field that is not
// there in full.
class ProfileFieldReader {
public:
    explicit ProfileFieldReader(std::string_view bytes) : m_in(bytes) {}

    void text(std::string& field)
    {
        if (auto value = m_complete ? m_in.readString() : std::nullopt) {
            field = std::move(*value);
        } else {
            m_complete = false;
        }
    }

    void word(std::uint16_t& field)
    {
        if (const auto value = m_complete ? m_in.readU16() : std::nullopt) {
            field = *value;
        } else {
            m_complete = false;
        }
    }

    void dword(std::uint32_t& field)
    {
        if (const auto value = m_complete ? m_in.readU32() : std::nullopt) {
            field = *value;
        } else {
            m_complete = false;
        }
    }

    bool complete() const { return m_complete; }

    // Fields that a profile may carry after the last one; what is not one is ignored.
    void optionalText(std::string& field)
    {
        if (!m_complete || m_in.remaining() == 0)
            return;
        if (auto value = m_in.readString())
            field = std::move(*value);
    }
    void optionalDword(std::uint32_t& field)
    {
        if (!m_complete || m_in.remaining() == 0)
            return;
        if (auto value = m_in.readU32())
            field = *value;
    }

    void optionalWord(std::uint16_t& field)
    {
        if (!m_complete || m_in.remaining() == 0)
            return;
        if (const auto value = m_in.readU16())
            field = *value;
    }

private:
    ArchiveReader m_in;
    bool m_complete = true;
};

// Empty credentials stay empty: there is nothing to protect.
std::optional<std::string> protectedForm(const std::string& credential, const DataProtection& protection)
{
    if (credential.empty()) {
        return std::string();
    }
    return protection.protectCredential(credential);
}

} // namespace

std::optional<std::string> EncodeProfile(const ProfileData& profile)
{
    const Settings& settings = profile.settings;
    ArchiveWriter out;
    out.writeU16(kProfileVersion);
    out.writeString(profile.rootUrl);
    out.writeString(profile.filterTreeText);
    out.writeU32(settings.flags);
    out.writeString(settings.userName);
    out.writeString(settings.proxyUserName);
    out.writeString(settings.credential);
    out.writeString(settings.proxyCredential);
    out.writeU16(settings.maxThreads);
    out.writeString(settings.saveFileTypes);
    out.writeU16(settings.maxTotalTime);
    out.writeString(settings.saveFolder);
    out.writeString(settings.userAgent);
    out.writeU16(settings.objectDelay);
    out.writeString(settings.logFile);
    // Only a profile that names a cookie file, keeps a web archive or renders otherwise than by
    // default carries the fields after the log file: the others keep the bytes every version-8
    // reader expects. Each field is written, even empty, when a later one is.
    const bool renderField = settings.renderPages != Settings::DefaultRenderPages;
    if (!settings.cookieFile.empty() || settings.webArchive || renderField)
        out.writeString(settings.cookieFile);
    if (settings.webArchive || renderField)
        out.writeU16(settings.webArchive ? 1 : 0);
    if (renderField)
        out.writeU32(settings.renderPages);
    if (!out.ok()) {
        return std::nullopt;
    }
    return out.bytes();
}

std::optional<ProfileData> DecodeProfile(std::string_view bytes)
{
    std::uint16_t version = 0;
    ProfileFieldReader in(bytes);
    in.word(version);
    if (!in.complete() || version != kProfileVersion) {
        return std::nullopt;
    }
    // A scratch set, so that a file which ends early hands back nothing at all.
    ProfileData profile;
    Settings& settings = profile.settings;
    in.text(profile.rootUrl);
    in.text(profile.filterTreeText);
    std::uint32_t flags = 0;
    in.dword(flags);
    settings.flags = flags;
    in.text(settings.userName);
    in.text(settings.proxyUserName);
    in.text(settings.credential);
    in.text(settings.proxyCredential);
    in.word(settings.maxThreads);
    in.text(settings.saveFileTypes);
    in.word(settings.maxTotalTime);
    in.text(settings.saveFolder);
    in.text(settings.userAgent);
    in.word(settings.objectDelay);
    in.text(settings.logFile);
    in.optionalText(settings.cookieFile);
    std::uint16_t webArchive = 0;
    in.optionalWord(webArchive);
    settings.webArchive = webArchive != 0;
    in.optionalDword(settings.renderPages);
    settings.renderPages = std::min(settings.renderPages, Settings::RenderAlways);
    if (!in.complete()) {
        return std::nullopt;
    }
    return profile;
}

std::optional<ProfileData> ReadProfileFile(const std::string& path, const DataProtection& protection)
{
    const auto bytes = ReadFileCapped(path, kMaxProfileFileBytes);
    if (!bytes) {
        return std::nullopt;
    }
    auto profile = DecodeProfile(*bytes);
    if (profile) {
        profile->settings.credential = protection.unprotectCredential(profile->settings.credential);
        profile->settings.proxyCredential = protection.unprotectCredential(profile->settings.proxyCredential);
    }
    return profile;
}

bool WriteProfileFile(const std::string& path, const ProfileData& profile, const DataProtection& protection)
{
    ProfileData stored = profile;
    auto credential = protectedForm(profile.settings.credential, protection);
    auto proxyCredential = protectedForm(profile.settings.proxyCredential, protection);
    if (!credential || !proxyCredential) {
        return false;
    }
    stored.settings.credential = std::move(*credential);
    stored.settings.proxyCredential = std::move(*proxyCredential);
    const auto bytes = EncodeProfile(stored);
    return bytes && WriteFileAtomically(path, *bytes);
}

} // namespace vorrabine
