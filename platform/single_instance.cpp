#include "platform/single_instance.h"

#include "platform/private_folder.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QString>
#include <QTimer>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorrabine {
namespace {

// A hand-off is a 32-bit little-endian byte count followed by that many bytes of text.
constexpr std::size_t kFrameHeaderBytes = 4;
constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 3000;
constexpr int kLockWaitMs = 3000;
// A connection that has not delivered its text by then is dropped.
constexpr int kHandOffTimeoutMs = 5000;
// Connections being read at once; further ones are closed at once.
constexpr int kMaxOpenHandOffs = 8;

QString toQString(const std::string& text)
{
    return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// Sockets from another user never get in: the socket lives in a private folder, and the
// peer's credentials are checked as well.
bool peerIsThisUser(const QLocalSocket& socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const auto fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
        && credentials.uid == ::geteuid();
}

std::string folderOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

std::string encodeFrame(std::string_view text)
{
    const auto size = static_cast<std::uint32_t>(text.size());
    std::string frame;
    for (std::size_t i = 0; i < kFrameHeaderBytes; ++i) {
        frame.push_back(static_cast<char>((size >> (8 * i)) & 0xFFu));
    }
    frame.append(text);
    return frame;
}

// Collects one frame from the bytes of a connection.
class FrameReader {
public:
    // How many more bytes to read; 0 once the frame is complete.
    std::size_t wanted() const
    {
        if (m_buffer.size() < kFrameHeaderBytes) {
            return kFrameHeaderBytes - m_buffer.size();
        }
        if (declaredSize() > kMaxHandOffBytes) {
            return 0;
        }
        return kFrameHeaderBytes + declaredSize() - m_buffer.size();
    }

    void append(const QByteArray& bytes) { m_buffer.append(bytes.constData(), static_cast<std::size_t>(bytes.size())); }

    // The text, once the frame is complete; an over-long frame gives an empty text.
    std::string text() const
    {
        if (declaredSize() > kMaxHandOffBytes) {
            return {};
        }
        return SanitiseHandOffText(std::string_view(m_buffer).substr(kFrameHeaderBytes));
    }

private:
    std::size_t declaredSize() const
    {
        std::uint32_t size = 0;
        for (std::size_t i = 0; i < kFrameHeaderBytes; ++i) {
            size |= static_cast<std::uint32_t>(static_cast<unsigned char>(m_buffer[i])) << (8 * i);
        }
        return size;
    }

    std::string m_buffer;
};

} // namespace

std::string SanitiseHandOffText(std::string_view text)
{
    if (text.size() > kMaxHandOffBytes) {
        return {};
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return {};
        }
    }
    return std::string(text);
}

struct SingleInstance::Impl {
    // Connections still open when the server goes are closed without calling anybody.
    ~Impl()
    {
        handler = nullptr;
        server.reset();
    }

    std::string socketPath;
    HandOffHandler handler;
    bool blocking = false;
    std::shared_ptr<int> openHandOffs = std::make_shared<int>(0);
    std::unique_ptr<QLocalServer> server;

    void acceptPending();
    void readAsync(QLocalSocket* socket);
};

void SingleInstance::Impl::acceptPending()
{
    while (!blocking && handler && server->hasPendingConnections()) {
        QLocalSocket* socket = server->nextPendingConnection();
        if (!peerIsThisUser(*socket) || *openHandOffs >= kMaxOpenHandOffs) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        readAsync(socket);
    }
}

void SingleInstance::Impl::readAsync(QLocalSocket* socket)
{
    struct Connection {
        FrameReader reader;
        bool finished = false;
    };
    auto connection = std::make_shared<Connection>();
    auto open = openHandOffs;
    ++*open;
    const auto finish = [socket, connection, open] {
        if (!connection->finished) {
            connection->finished = true;
            --*open;
            socket->abort();
            socket->deleteLater();
        }
    };
    const auto onReadyRead = [this, socket, connection, finish] {
        while (!connection->finished && connection->reader.wanted() > 0 && socket->bytesAvailable() > 0) {
            connection->reader.append(socket->read(static_cast<qint64>(connection->reader.wanted())));
        }
        if (!connection->finished && connection->reader.wanted() == 0) {
            const std::string text = connection->reader.text();
            finish();
            // A copy, so that a handler which ends this instance does not end itself.
            const HandOffHandler deliver = handler;
            if (deliver) {
                deliver(text);
            }
        }
    };
    QObject::connect(socket, &QLocalSocket::readyRead, socket, onReadyRead);
    // Bytes that arrived with the end of the connection are read first.
    QObject::connect(socket, &QLocalSocket::disconnected, socket, [onReadyRead, finish] {
        onReadyRead();
        finish();
    });
    QTimer::singleShot(kHandOffTimeoutMs, socket, finish);
    if (socket->bytesAvailable() > 0) {
        onReadyRead();
    }
}

SingleInstance::SingleInstance(std::string socketPath) : m_impl(std::make_unique<Impl>())
{
    m_impl->socketPath = std::move(socketPath);
}

SingleInstance::~SingleInstance() = default;

std::string SingleInstance::DefaultSocketPath()
{
    return PrivateSocketFolder() + "/vorrabine-" + std::to_string(::geteuid()) + ".instance";
}

SingleInstance::Role SingleInstance::start(std::string_view handOffText)
{
    if (m_impl->server) {
        return Role::First;
    }
    const std::string folder = folderOf(m_impl->socketPath);
    if (!EnsurePrivateFolder(folder)) {
        return Role::Failed;
    }
    const QString path = toQString(m_impl->socketPath);
    // Two starts at the same moment must not both find no server and both listen.
    // A lock that cannot be had in time only loses that protection.
    QLockFile lock(path + QStringLiteral(".lock"));
    static_cast<void>(lock.tryLock(kLockWaitMs));

    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(kConnectTimeoutMs)) {
        if (!peerIsThisUser(socket)) {
            return Role::Failed;
        }
        const std::string frame = encodeFrame(SanitiseHandOffText(handOffText));
        socket.write(frame.data(), static_cast<qint64>(frame.size()));
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(kWriteTimeoutMs)) {
                return Role::Failed;
            }
        }
        socket.disconnectFromServer();
        return Role::HandedOver;
    }

    // Nobody answers: a socket file left by a crashed instance is removed first.
    QLocalServer::removeServer(path);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        return Role::Failed;
    }
    QObject::connect(server.get(), &QLocalServer::newConnection, server.get(),
                     [impl = m_impl.get()] { impl->acceptPending(); });
    m_impl->server = std::move(server);
    return Role::First;
}

void SingleInstance::setHandOffHandler(HandOffHandler handler)
{
    m_impl->handler = std::move(handler);
    if (m_impl->server) {
        m_impl->acceptPending();
    }
}

std::optional<std::string> SingleInstance::waitForHandOff(int timeoutMs)
{
    if (!m_impl->server) {
        return std::nullopt;
    }
    QDeadlineTimer deadline(timeoutMs);
    m_impl->blocking = true;
    std::unique_ptr<QLocalSocket> socket;
    while (!socket && !deadline.hasExpired()) {
        if (!m_impl->server->hasPendingConnections()
            && !m_impl->server->waitForNewConnection(static_cast<int>(deadline.remainingTime()))) {
            break;
        }
        socket.reset(m_impl->server->nextPendingConnection());
        if (socket && !peerIsThisUser(*socket)) {
            socket.reset();
        }
    }
    m_impl->blocking = false;
    if (!socket) {
        return std::nullopt;
    }
    FrameReader reader;
    while (reader.wanted() > 0) {
        if (socket->bytesAvailable() == 0
            && !socket->waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)))) {
            return std::nullopt;
        }
        reader.append(socket->read(static_cast<qint64>(reader.wanted())));
    }
    return reader.text();
}

bool SingleInstance::isListening() const
{
    return m_impl->server && m_impl->server->isListening();
}

SingleInstanceStart StartSingleInstance(const std::string& socketPath, std::string_view text,
                                        SingleInstance::HandOffHandler handler)
{
    SingleInstanceStart started;
    auto instance =
        std::make_shared<SingleInstance>(socketPath.empty() ? SingleInstance::DefaultSocketPath() : socketPath);
    started.role = instance->start(text);
    if (started.role == SingleInstance::Role::First) {
        instance->setHandOffHandler(std::move(handler));
        started.instance = std::move(instance);
    }
    return started;
}

} // namespace vorrabine
