/*
 * Collects bytes from the crawl's descriptor whenever the notifier reports it readable, keeps
 * partial frames in m_pending, and emits requested() once per complete frame. send() writes one
 * framed answer.
 */
#include "render/render_channel.h"

#include "platform/descriptor_io.h"

#include <cerrno>
#include <unistd.h>

namespace vorrabine {

RenderChannel::RenderChannel(int fd, QObject* parent) : QObject(parent), m_fd(fd), m_notifier(fd, QSocketNotifier::Read)
{
    connect(&m_notifier, &QSocketNotifier::activated, this, &RenderChannel::readable);
}

bool RenderChannel::send(const RenderAnswer& answer)
{
    return WriteFully(m_fd, FrameRenderMessage(EncodeRenderAnswer(answer)));
}

// Each activation reads once. Several frames in one block are emitted in order, and a partial
// frame waits for the next activation. End of stream, a bad length or an undecodable request
// disables the notifier, so no further activations arrive after closed().
void RenderChannel::readable()
{
    constexpr std::size_t BlockSize = std::size_t{64} * 1024;
    char block[BlockSize];
    const ssize_t got = ::read(m_fd, block, sizeof block);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got <= 0) {
        m_notifier.setEnabled(false);
        emit closed();
        return;
    }
    m_pending.append(block, static_cast<std::size_t>(got));
    while (m_pending.size() >= RenderFrameHeader) {
        unsigned char header[RenderFrameHeader];
        for (std::size_t i = 0; i < RenderFrameHeader; ++i)
            header[i] = static_cast<unsigned char>(m_pending[i]);
        const std::optional<std::size_t> length = RenderFrameLength(header);
        if (!length) {
            m_notifier.setEnabled(false);
            emit closed();
            return;
        }
        if (m_pending.size() < RenderFrameHeader + *length)
            return;
        std::optional<RenderRequest> request =
            DecodeRenderRequest(std::string_view(m_pending).substr(RenderFrameHeader, *length));
        // The frame is erased before emitting, so the buffer is consistent when the slot runs.
        m_pending.erase(0, RenderFrameHeader + *length);
        if (!request) {
            m_notifier.setEnabled(false);
            emit closed();
            return;
        }
        emit requested(*request);
    }
}

} // namespace vorrabine
