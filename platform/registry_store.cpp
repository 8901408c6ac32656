#include "platform/registry_store.h"

#include "platform/config_folder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QThread>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace vorrabine {
namespace {

constexpr std::array<const char*, 2> HiveFileNames = {"current_user.ini", "local_machine.ini"};

// A stored DWORD reads "dword:0000002a", as in exported registry files. A text is stored
// as it stands, unless it starts with one of the two prefixes: then "sz:" goes in front.
constexpr std::string_view NumberPrefix = "dword:";
constexpr std::string_view TextPrefix = "sz:";
constexpr std::size_t MaxNumberDigits = 8;

// QSettings posts itself a delayed sync after every change and runs it on the thread
// that owns the object, outside the store's lock. The store syncs explicitly under its
// lock, so that request is dropped here.
class HiveSettings : public QSettings {
public:
    using QSettings::QSettings;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            return true;
        return QSettings::event(event);
    }
};

struct HiveState {
    std::string path;
    std::unique_ptr<HiveSettings> settings;
    int batchDepth = 0;
    bool dirty = false;
};

struct HiveTable {
    std::mutex lock;
    std::array<HiveState, 2> hives;
};

HiveTable& hiveTable()
{
    static HiveTable table;
    return table;
}

HiveState& stateOf(HiveTable& table, Hive hive)
{
    return table.hives[hive == Hive::CurrentUser ? 0 : 1];
}

std::unique_ptr<HiveSettings> makeHiveSettings(const std::string& path)
{
    auto settings = std::make_unique<HiveSettings>(QString::fromStdString(path), QSettings::IniFormat);
    settings->setAtomicSyncRequired(true);
    settings->setFallbacksEnabled(false);
    // The dropped update requests are delivered where an event loop runs.
    if (QCoreApplication* app = QCoreApplication::instance(); app && settings->thread() != app->thread())
        settings->moveToThread(app->thread());
    return settings;
}

// Which file is at path: an atomic write always puts a new one there.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

// Writes the hive's file; false when it could not be written. Lock held.
bool syncHive(HiveState& state)
{
    const std::size_t slash = state.path.rfind('/');
    if (slash != std::string::npos && !EnsureConfigFolder(state.path.substr(0, slash)))
        return false;
    const auto before = fileIdentity(state.path);
    // QSettings keeps the first error it met for the life of the object, so a fresh object
    // must report on this write. The values not yet written stay in Qt's cache of the
    // file, which both objects share (the new one is made before the old one goes), and
    // the new one writes them as it opens.
    if (state.settings->status() != QSettings::NoError)
        state.settings = makeHiveSettings(state.path);
    state.settings->sync();
    state.dirty = false;
    switch (state.settings->status()) {
    case QSettings::NoError:
        return true;
    case QSettings::FormatError:
        // A damaged file that was read hides a failed write behind its own error; a
        // written file is a new one.
        return fileIdentity(state.path) != before;
    case QSettings::AccessError:
        break;
    }
    return false;
}

// The cached settings of a hive, reopened when the configuration folder has moved
// (tests point it somewhere new). Lock held.
QSettings& openHive(HiveState& state, Hive hive)
{
    std::string path = RegistryStore::hiveFilePath(hive);
    if (!state.settings || state.path != path) {
        if (state.settings && state.dirty)
            (void)syncHive(state);
        state.settings = makeHiveSettings(path);
        state.path = std::move(path);
        state.dirty = false;
    }
    return *state.settings;
}

// Ends a write: on disk at once, or when the open batch ends. Lock held.
bool finishWrite(HiveState& state)
{
    if (state.batchDepth > 0) {
        state.dirty = true;
        return true;
    }
    return syncHive(state);
}

// "/" separates groups in QSettings keys, so it (and the escape character) are escaped
// inside one name; everything else QSettings escapes in the file itself.
QString encodeName(std::string_view name)
{
    std::string out;
    out.reserve(name.size());
    for (char ch : name) {
        if (ch == '%')
            out += "%25";
        else if (ch == '/')
            out += "%2F";
        else
            out += ch;
    }
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

std::string decodeName(const QString& encoded)
{
    const QByteArray bytes = encoded.toUtf8();
    std::string out;
    out.reserve(static_cast<std::size_t>(bytes.size()));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size() && bytes[i + 1] == '2') {
            if (bytes[i + 2] == '5') {
                out += '%';
                i += 2;
                continue;
            }
            if (bytes[i + 2] == 'F') {
                out += '/';
                i += 2;
                continue;
            }
        }
        out += bytes[i];
    }
    return out;
}

// "Software\\Tallmoor\\Vorrabine" and "General" -> "Software\\Tallmoor\\Vorrabine\\General";
// empty parts and stray separators dropped.
std::string joinPath(std::string_view key, std::string_view section)
{
    std::string path;
    auto append = [&path](std::string_view text) {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('\\', start);
            if (end == std::string_view::npos)
                end = text.size();
            if (end > start) {
                if (!path.empty())
                    path += '\\';
                path.append(text.substr(start, end - start));
            }
            start = end + 1;
        }
    };
    append(key);
    append(section);
    return path;
}

// One registry key is one group of the file, its whole path as the group's name.
QString settingsKey(const std::string& path, std::string_view name)
{
    if (path.empty())
        return encodeName(name);
    return encodeName(path) + QLatin1Char('/') + encodeName(name);
}

std::string storedForm(const RegistryValue& value)
{
    if (value.type == RegistryValue::Type::Number) {
        char digits[MaxNumberDigits + 1];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(value.number));
        return std::string(NumberPrefix) + digits;
    }
    std::string_view text = value.text;
    if (text.substr(0, NumberPrefix.size()) == NumberPrefix || text.substr(0, TextPrefix.size()) == TextPrefix)
        return std::string(TextPrefix) + value.text;
    return value.text;
}

// Texts that are valid UTF-8 are kept as readable strings; other bytes as a byte array,
// which QSettings keeps exactly.
QVariant toVariant(const std::string& stored)
{
    const QString text = QString::fromUtf8(stored.data(), static_cast<qsizetype>(stored.size()));
    const QByteArray back = text.toUtf8();
    if (back.size() == static_cast<qsizetype>(stored.size())
        && std::equal(stored.begin(), stored.end(), back.constData()))
        return text;
    return QByteArray(stored.data(), static_cast<qsizetype>(stored.size()));
}

std::optional<std::uint32_t> parseHex(std::string_view digits)
{
    if (digits.empty() || digits.size() > MaxNumberDigits)
        return std::nullopt;
    std::uint32_t number = 0;
    for (char ch : digits) {
        int nibble;
        if (ch >= '0' && ch <= '9')
            nibble = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            nibble = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            nibble = ch - 'A' + 10;
        else
            return std::nullopt;
        number = number << 4 | static_cast<std::uint32_t>(nibble);
    }
    return number;
}

// Examples of what the file may hold: "dword:000000ff", "sz:dword:looks like a number",
// "plain text", @ByteArray(...) for texts that are not UTF-8. A hand-edited value of
// another shape (a list, a malformed number) counts as missing.
std::optional<RegistryValue> fromVariant(const QVariant& variant, std::string name)
{
    std::string stored;
    if (variant.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = variant.toByteArray();
        stored.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } else if (variant.typeId() == QMetaType::QString) {
        const QByteArray bytes = variant.toString().toUtf8();
        stored.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } else {
        return std::nullopt;
    }

    RegistryValue value;
    value.name = std::move(name);
    std::string_view view = stored;
    if (view.substr(0, NumberPrefix.size()) == NumberPrefix) {
        std::optional<std::uint32_t> number = parseHex(view.substr(NumberPrefix.size()));
        if (!number)
            return std::nullopt;
        value.type = RegistryValue::Type::Number;
        value.number = *number;
        return value;
    }
    if (view.substr(0, TextPrefix.size()) == TextPrefix)
        stored.erase(0, TextPrefix.size());
    value.type = RegistryValue::Type::Text;
    value.text = std::move(stored);
    return value;
}

bool isListIndex(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// "2" before "10": compare by the digits without leading zeros, shorter first.
bool listIndexLess(const std::string& left, const std::string& right)
{
    auto significant = [](const std::string& name) {
        std::string_view view = name;
        std::size_t first = view.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view{} : view.substr(first);
    };
    std::string_view a = significant(left);
    std::string_view b = significant(right);
    if (a.size() != b.size())
        return a.size() < b.size();
    if (a != b)
        return a < b;
    return left < right;
}

// Removes the group of path and the groups of all its subkeys. Lock held.
void removeTree(QSettings& settings, const std::string& path)
{
    const std::string prefix = path + '\\';
    const QStringList groups = settings.childGroups();
    for (const QString& group : groups) {
        const std::string decoded = decodeName(group);
        if (decoded == path || decoded.compare(0, prefix.size(), prefix) == 0)
            settings.remove(group);
    }
}

} // namespace

RegistryStore::RegistryStore(Hive hive, std::string_view key) : m_hive(hive), m_key(joinPath(key, {})) {}

std::string RegistryStore::hiveFilePath(Hive hive)
{
    return ConfigFolder() + "/" + HiveFileNames[hive == Hive::CurrentUser ? 0 : 1];
}

std::optional<RegistryValue> RegistryStore::readValue(std::string_view section, std::string_view name) const
{
    if (name.empty())
        return std::nullopt;
    const QString fullKey = settingsKey(joinPath(m_key, section), name);
    HiveTable& table = hiveTable();
    std::lock_guard guard(table.lock);
    QSettings& settings = openHive(stateOf(table, m_hive), m_hive);
    const QVariant variant = settings.value(fullKey);
    if (!variant.isValid())
        return std::nullopt;
    return fromVariant(variant, std::string(name));
}

bool RegistryStore::contains(std::string_view section, std::string_view name) const
{
    return readValue(section, name).has_value();
}

std::string RegistryStore::readText(std::string_view section, std::string_view name, std::string_view defaultText) const
{
    std::optional<RegistryValue> value = readValue(section, name);
    if (!value || value->type != RegistryValue::Type::Text)
        return std::string(defaultText);
    return std::move(value->text);
}

std::uint32_t RegistryStore::readNumber(std::string_view section, std::string_view name,
                                        std::uint32_t defaultNumber) const
{
    std::optional<RegistryValue> value = readValue(section, name);
    if (!value || value->type != RegistryValue::Type::Number)
        return defaultNumber;
    return value->number;
}

bool RegistryStore::writeText(std::string_view section, std::string_view name, std::string_view text)
{
    if (name.empty())
        return false;
    RegistryValue value;
    value.type = RegistryValue::Type::Text;
    value.text = std::string(text);
    const QVariant variant = toVariant(storedForm(value));
    const QString fullKey = settingsKey(joinPath(m_key, section), name);
    HiveTable& table = hiveTable();
    std::lock_guard guard(table.lock);
    HiveState& state = stateOf(table, m_hive);
    openHive(state, m_hive).setValue(fullKey, variant);
    return finishWrite(state);
}

bool RegistryStore::writeNumber(std::string_view section, std::string_view name, std::uint32_t number)
{
    if (name.empty())
        return false;
    RegistryValue value;
    value.type = RegistryValue::Type::Number;
    value.number = number;
    const QVariant variant = toVariant(storedForm(value));
    const QString fullKey = settingsKey(joinPath(m_key, section), name);
    HiveTable& table = hiveTable();
    std::lock_guard guard(table.lock);
    HiveState& state = stateOf(table, m_hive);
    openHive(state, m_hive).setValue(fullKey, variant);
    return finishWrite(state);
}

bool RegistryStore::deleteValue(std::string_view section, std::string_view name)
{
    if (name.empty())
        return false;
    const QString fullKey = settingsKey(joinPath(m_key, section), name);
    HiveTable& table = hiveTable();
    std::lock_guard guard(table.lock);
    HiveState& state = stateOf(table, m_hive);
    QSettings& settings = openHive(state, m_hive);
    if (!settings.contains(fullKey))
        return true;
    settings.remove(fullKey);
    return finishWrite(state);
}

bool RegistryStore::deleteSection(std::string_view section)
{
    const std::string path = joinPath(m_key, section);
    // The whole hive is never removed at once.
    if (path.empty())
        return false;
    HiveTable& table = hiveTable();
    std::lock_guard guard(table.lock);
    HiveState& state = stateOf(table, m_hive);
    removeTree(openHive(state, m_hive), path);
    return finishWrite(state);
}

bool RegistryStore::deleteKeyTree()
{
    return deleteSection({});
}

std::vector<RegistryValue> RegistryStore::listValues(std::string_view section) const
{
    const std::string path = joinPath(m_key, section);
    std::vector<RegistryValue> values;
    {
        HiveTable& table = hiveTable();
        std::lock_guard guard(table.lock);
        QSettings& settings = openHive(stateOf(table, m_hive), m_hive);
        if (!path.empty())
            settings.beginGroup(encodeName(path));
        const QStringList names = settings.childKeys();
        for (const QString& name : names) {
            if (std::optional<RegistryValue> value = fromVariant(settings.value(name), decodeName(name)))
                values.push_back(std::move(*value));
        }
        if (!path.empty())
            settings.endGroup();
    }
    auto firstOther = std::stable_partition(values.begin(), values.end(),
                                            [](const RegistryValue& value) { return isListIndex(value.name); });
    std::stable_sort(values.begin(), firstOther, [](const RegistryValue& left, const RegistryValue& right) {
        return listIndexLess(left.name, right.name);
    });
    return values;
}

RegistryWriteBatch::RegistryWriteBatch(Hive hive) : m_hive(hive)
{
    HiveTable& table = hiveTable();
    std::lock_guard guard(table.lock);
    ++stateOf(table, m_hive).batchDepth;
}

RegistryWriteBatch::~RegistryWriteBatch()
{
    HiveTable& table = hiveTable();
    std::lock_guard guard(table.lock);
    HiveState& state = stateOf(table, m_hive);
    if (--state.batchDepth == 0 && state.dirty && state.settings)
        (void)syncHive(state);
}

bool RegistryWriteBatch::commit()
{
    HiveTable& table = hiveTable();
    std::lock_guard guard(table.lock);
    HiveState& state = stateOf(table, m_hive);
    if (!state.dirty || !state.settings)
        return true;
    return syncHive(state);
}

} // namespace vorrabine
