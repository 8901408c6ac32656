/*
 * Provides a KeyringClient over the desktop's Secret Service on D-Bus. The constructor opens a
 * named bus connection and then an encrypted session, agreeing keys with SecretSessionCipher;
 * answered() is true only if every step succeeded. find searches items by attributes, unlocks
 * locked ones only when no prompt is needed, then fetches the secret and decrypts it. store seals
 * the secret and creates an item in the default collection. Every call blocks and reports failure
 * as an empty reply. The destructor closes the session, and the exported C function is how the
 * library hands out a client.
 */
#include "platform/keyring_client.h"
#include "platform/secret_session_cipher.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>

namespace vorrabine {

// The secret as the keyring's protocol carries it: session, cipher parameters (the IV),
// cipher text and content type.
struct KeyringSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

} // namespace vorrabine

Q_DECLARE_METATYPE(vorrabine::KeyringSecret)

namespace vorrabine {

// Fields are written in the protocol's order, and operator>> must read them back in the same
// order.
QDBusArgument& operator<<(QDBusArgument& argument, const KeyringSecret& secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, KeyringSecret& secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

namespace {

using AttributeMap = QMap<QString, QString>;

const QString ServiceName = QStringLiteral("org.freedesktop.secrets");
const QString ServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString ServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString CollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString ItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString SessionInterface = QStringLiteral("org.freedesktop.Secret.Session");
const QString PromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString Algorithm = QStringLiteral("dh-ietf1024-sha256-aes128-cbc-pkcs7");
// The protocol uses the path "/" to mean no object, whether that is no prompt, no item or no
// collection.
const QString NoObject = QStringLiteral("/");

// The types must be registered before QVariant::fromValue or qdbus_cast can handle them. call_once
// keeps constructors on several threads from registering twice.
void registerTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<KeyringSecret>();
        qDBusRegisterMetaType<AttributeMap>();
    });
}

AttributeMap toAttributeMap(const SecretAttributes& attributes)
{
    AttributeMap map;
    // QMap::insert replaces, so if a name repeats, its last value wins.
    for (const auto& [name, value] : attributes)
        map.insert(QString::fromStdString(name), QString::fromStdString(value));
    return map;
}

QByteArray toByteArray(std::string_view bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string toBytes(const QByteArray& bytes)
{
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

QDBusConnection connection(const std::string& name)
{
    // Looks up the connection by the name the constructor gave it. A name that never connected
    // gives a disconnected connection, whose calls come back empty.
    return QDBusConnection(QString::fromStdString(name));
}

// A blocking call; an empty list when the call failed or timed out.
QList<QVariant> call(const QDBusConnection& bus, const QString& path, const QString& interface, const QString& method,
                     const QList<QVariant>& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(ServiceName, path, interface, method);
    message.setArguments(arguments);
    // Error replies and time-outs yield an empty list, which callers reject by checking the
    // argument count.
    const QDBusMessage reply = bus.call(message, QDBus::Block, KeyringCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {};
    return reply.arguments();
}

QString objectPath(const QVariant& value)
{
    // A value that is not an object path casts to an empty path, which callers reject along with
    // NoObject.
    return qvariant_cast<QDBusObjectPath>(value).path();
}

QList<QDBusObjectPath> objectPaths(const QVariant& value)
{
    return qdbus_cast<QList<QDBusObjectPath>>(value);
}

// A prompt we will not show is dismissed so that the keyring can let it go.
void dismissPrompt(const QDBusConnection& bus, const QString& prompt)
{
    if (!prompt.isEmpty() && prompt != NoObject) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(ServiceName, prompt, PromptInterface, QStringLiteral("Dismiss"));
        (void)bus.send(message);
    }
}

// The keyring's Secret Service over Qt's D-Bus binding.
class SecretServiceBus final : public KeyringClient {
public:
    explicit SecretServiceBus(const std::string& busAddress);
    ~SecretServiceBus() override;

    bool answered() const override { return !m_sessionPath.empty(); }
    SecretLookup find(const SecretAttributes& attributes) const override;
    bool store(std::string_view label, const SecretAttributes& attributes, std::string_view secret) const override;

private:
    std::string m_connectionName;
    std::string m_sessionPath;
    std::unique_ptr<SecretSessionCipher> m_cipher;
};

SecretServiceBus::SecretServiceBus(const std::string& busAddress)
{
    if (busAddress.empty())
        return;
    registerTypes();
    // The name includes the bus address, so connectToBus with an existing name returns that same
    // shared connection.
    m_connectionName = "vorrabine-keyring " + busAddress;
    // One connection per bus address, kept for the life of the process and shared by
    // every thread.
    QDBusConnection bus =
        QDBusConnection::connectToBus(QString::fromStdString(busAddress), QString::fromStdString(m_connectionName));
    // Each early return leaves m_sessionPath empty, so answered() stays false and find and store
    // fail at once.
    if (!bus.isConnected())
        return;
    auto cipher = std::make_unique<SecretSessionCipher>();
    if (cipher->publicValue().empty())
        return;
    // Sends our public value, wrapped in a variant, and expects back the service's public value
    // and the session path.
    const QList<QVariant> opened =
        call(bus, ServicePath, ServiceInterface, QStringLiteral("OpenSession"),
             {Algorithm, QVariant::fromValue(QDBusVariant(toByteArray(cipher->publicValue())))});
    if (opened.size() != 2)
        return;
    const QByteArray peer = qvariant_cast<QDBusVariant>(opened.at(0)).variant().toByteArray();
    const QString session = objectPath(opened.at(1));
    if (session.isEmpty() || session == NoObject)
        return;
    // The session is closed when the keys cannot be agreed, so the service does not keep it open.
    if (!cipher->agree(std::string_view(peer.constData(), static_cast<std::size_t>(peer.size())))) {
        (void)call(bus, session, SessionInterface, QStringLiteral("Close"), {});
        return;
    }
    // Set only after every step succeeded, since answered() depends on this path alone.
    m_sessionPath = session.toStdString();
    m_cipher = std::move(cipher);
}

SecretServiceBus::~SecretServiceBus()
{
    if (answered())
        (void)call(connection(m_connectionName), QString::fromStdString(m_sessionPath), SessionInterface,
                   QStringLiteral("Close"), {});
}

SecretLookup SecretServiceBus::find(const SecretAttributes& attributes) const
{
    if (!answered())
        return {};
    const QDBusConnection bus = connection(m_connectionName);
    // The reply holds two lists: the unlocked matches and the locked ones.
    const QList<QVariant> found = call(bus, ServicePath, ServiceInterface, QStringLiteral("SearchItems"),
                                       {QVariant::fromValue(toAttributeMap(attributes))});
    if (found.size() != 2)
        return {};
    QList<QDBusObjectPath> unlocked = objectPaths(found.at(0));
    const QList<QDBusObjectPath> locked = objectPaths(found.at(1));
    // Missing is reported only when nothing matched at all. Every failure returns the
    // default-constructed result instead.
    if (unlocked.isEmpty() && locked.isEmpty())
        return {SecretOutcome::Missing, {}};
    if (unlocked.isEmpty()) {
        // Some keyrings unlock an item for a known client without asking anyone.
        const QList<QVariant> opened =
            call(bus, ServicePath, ServiceInterface, QStringLiteral("Unlock"), {QVariant::fromValue(locked)});
        // Unlock returns the items it unlocked along with a prompt path. The prompt is dismissed
        // rather than shown, so when nothing unlocked without it, the lookup fails.
        if (opened.size() != 2)
            return {};
        unlocked = objectPaths(opened.at(0));
        dismissPrompt(bus, objectPath(opened.at(1)));
        if (unlocked.isEmpty())
            return {};
    }
    // Only the first unlocked item is read. Passing our session path makes the service encrypt the
    // secret for this session.
    const QList<QVariant> read = call(bus, unlocked.first().path(), ItemInterface, QStringLiteral("GetSecret"),
                                      {QVariant::fromValue(QDBusObjectPath(QString::fromStdString(m_sessionPath)))});
    if (read.size() != 1)
        return {};
    const KeyringSecret secret = qdbus_cast<KeyringSecret>(read.at(0));
    // The IV and cipher text are decrypted with the session key, and a failure to decrypt returns
    // the default result.
    std::optional<std::string> plain = m_cipher->open(toBytes(secret.parameters), toBytes(secret.value));
    if (!plain)
        return {};
    return {SecretOutcome::Found, std::move(*plain)};
}

bool SecretServiceBus::store(std::string_view label, const SecretAttributes& attributes, std::string_view secret) const
{
    if (!answered())
        return false;
    const QDBusConnection bus = connection(m_connectionName);
    const QList<QVariant> alias =
        call(bus, ServicePath, ServiceInterface, QStringLiteral("ReadAlias"), {QStringLiteral("default")});
    if (alias.size() != 1)
        return false;
    const QString collection = objectPath(alias.at(0));
    // Making a default collection would need a prompt.
    if (collection.isEmpty() || collection == NoObject)
        return false;
    const std::optional<SecretSessionCipher::Sealed> sealed = m_cipher->seal(secret);
    if (!sealed)
        return false;
    KeyringSecret value{QDBusObjectPath(QString::fromStdString(m_sessionPath)), toByteArray(sealed->iv),
                        toByteArray(sealed->cipherText), QStringLiteral("application/octet-stream")};
    QVariantMap properties;
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Label"),
                      QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    properties.insert(QStringLiteral("org.freedesktop.Secret.Item.Attributes"),
                      QVariant::fromValue(toAttributeMap(attributes)));
    // The third argument asks the service to replace an existing item that has the same attributes
    // instead of adding another.
    const QList<QVariant> created = call(bus, collection, CollectionInterface, QStringLiteral("CreateItem"),
                                         {properties, QVariant::fromValue(value), true});
    if (created.size() != 2)
        return false;
    const QString item = objectPath(created.at(0));
    // A "/" item means the service wants a prompt first; that prompt is dismissed and the store
    // fails.
    if (item.isEmpty() || item == NoObject) {
        dismissPrompt(bus, objectPath(created.at(1)));
        return false;
    }
    return true;
}

} // namespace
} // namespace vorrabine

// An unmangled entry point that returns a newly allocated client even when the keyring did not
// answer, so the caller checks answered() and owns the object.
extern "C" __attribute__((visibility("default"))) vorrabine::KeyringClient*
vorrabine_open_keyring_1(const char* busAddress)
{
    return new vorrabine::SecretServiceBus(busAddress);
}
