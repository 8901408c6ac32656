#include "render/request_recorder.h"

namespace vorrabine {

void RequestRecorder::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    m_sinceLast.restart();
    // The engine asks for a favicon of its own accord: the page did not.
    const auto type = info.resourceType();
    if (type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
        || type == QWebEngineUrlRequestInfo::ResourceTypeFavicon)
        return;
    const QUrl url = info.requestUrl();
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return;
    std::string text = url.toString(QUrl::FullyEncoded).toStdString();
    if (m_seen.insert(text).second)
        m_urls.push_back(std::move(text));
}

void RequestRecorder::restart()
{
    m_sinceLast.restart();
    m_urls.clear();
    m_seen.clear();
}

} // namespace vorrabine
