#pragma once

#include "platform/render_protocol.h"

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <string>

namespace vorrabine {

// The renderer's end of its connection to the crawl: whole request frames in, answer
// frames out. The crawl closing its end, or sending a frame that cannot be read, ends
// the renderer (closed() is emitted): the crawl starts a fresh one when it needs one.
class RenderChannel : public QObject {
    Q_OBJECT
public:
    explicit RenderChannel(int fd, QObject* parent = nullptr);

    [[nodiscard]] bool send(const RenderAnswer& answer);

signals:
    void requested(const vorrabine::RenderRequest& request);
    void closed();

private:
    void readable();

    int m_fd;
    QSocketNotifier m_notifier;
    std::string m_pending;
};

} // namespace vorrabine
