#include "resources/art/art_paths.h"

namespace vorrabine {
namespace {

// Topics 1 to 10 have pages of their own; see resources/help/.
constexpr int FirstTopic = 1;
constexpr int LastTopic = 10;

} // namespace

QString ArtIconPath(const char* name)
{
    return QStringLiteral(":/icons/") + QString::fromUtf8(name) + QStringLiteral(".svg");
}

QString HelpTopicPage(int topic)
{
    if (topic < FirstTopic || topic > LastTopic)
        return QStringLiteral(":/help/index.html");
    return QStringLiteral(":/help/topic-%1.html").arg(topic);
}

} // namespace vorrabine
