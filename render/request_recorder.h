#pragma once

#include <QElapsedTimer>
#include <QWebEngineUrlRequestInterceptor>

#include <set>
#include <string>
#include <vector>

namespace vorrabine {

// Notes every request the page makes (its main document and the engine's favicon aside), in order and once each,
// and when the last one began: a page counts as loaded once the network has been quiet.
class RequestRecorder : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    void restart();
    // Milliseconds since the last request began (or since restart()).
    qint64 quietFor() const { return m_sinceLast.elapsed(); }
    // Counts as a request: a step of the renderer's own that may make the page ask for more.
    void touch() { m_sinceLast.restart(); }
    const std::vector<std::string>& urls() const { return m_urls; }

private:
    QElapsedTimer m_sinceLast;
    std::vector<std::string> m_urls;
    std::set<std::string> m_seen;
};

} // namespace vorrabine
