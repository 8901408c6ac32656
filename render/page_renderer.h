#pragma once

#include "platform/render_protocol.h"
#include "render/request_recorder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWebEngineProfile;
class QWebEngineView;

namespace vorrabine {

// Renders one page at a time in a browser view of a fixed window size: loads it with its
// scripts, scrolls it down a window at a time while each step brings more (lazy images,
// "load more" lists), and takes the document once the network has been quiet. A page
// past its time limit is taken as it stands; one whose scripts never yield fails, and the
// renderer then asks to be ended (its browser process would stay stuck on that page).
class PageRenderer : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const RenderAnswer& answer, bool endRenderer)>;

    explicit PageRenderer(QObject* parent = nullptr);
    ~PageRenderer() override;

    void render(const RenderRequest& request, Done done);

private:
    void loaded();
    void step();
    void snapshot();
    void snapshotTaken(const QString& json);
    void finish(const RenderAnswer& answer, bool endRenderer);
    void setCookies(const RenderRequest& request);

    RequestRecorder m_recorder;
    QWebEngineProfile* m_profile;
    QWebEngineView* m_view;
    QTimer m_tick;
    QTimer m_deadline;
    QTimer m_snapshotGuard;
    RenderRequest m_request;
    Done m_done;
    bool m_busy = false;
    bool m_loaded = false;
    bool m_stepping = false;
    bool m_snapshotAsked = false;
    std::uint32_t m_screens = 0;
    // Bumped for every page, so that a late callback of an earlier page is passed over.
    quint64 m_generation = 0;
};

} // namespace vorrabine
