#include "app/ui/condition_dialogs/dropped_url.h"

#include "crawl/crawl_context.h"
#include "crawl/link_record.h"
#include "output/internet_shortcut.h"
#include "views/vorrabine_view.h"

#include <QMimeData>

namespace vorrabine {

std::optional<QString> UrlFromDroppedText(const QString& text)
{
    std::string target = text.trimmed().toStdString();
    if (target.empty())
        return std::nullopt;
    if (std::optional<std::string> resolved = ResolveShortcut(target))
        target = std::move(*resolved);
    // A record parses a text as the crawl does, scheme put in front where none is named.
    CrawlContext context;
    LinkRecord record(context);
    if (!record.setUrl(target))
        return std::nullopt;
    return QString::fromStdString(record.url());
}

std::optional<QString> DroppedUrl(const QMimeData& data)
{
    return UrlFromDroppedText(CVorrabineView::droppedText(data));
}

} // namespace vorrabine
