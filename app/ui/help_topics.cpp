#include "app/ui/help_topics.h"

#include "resources/art/help_pages.h"

#include <QDir>

namespace vorrabine {

int HelpTopicNumber(int context)
{
    switch (context & 0xFFFF) {
    case 164: // General page
        return 1;
    case 167: // Security page
        return 2;
    case 166: // Save page
        return 3;
    case 168: // Threads page
        return 4;
    case 165: // GetRight page
        return 5;
    case 1042: // the filter bar's tree
        return 6;
    case 31222: // the filter wizard
        return 7;
    case 150:
    case 151:
    case 154:
    case 155:
    case 156:
    case 157:
    case 158:
    case 159: // the filter condition dialogs
        return 8;
    case 57601:
    case 31214: // profile open and save
        return 9;
    case 100: // the main window
        return 10;
    default:
        return 0;
    }
}

QUrl HelpTopicUrl(int context)
{
    const int topic = HelpTopicNumber(context);
    const QString page = topic == 0 ? QStringLiteral("index.html") : QStringLiteral("topic-%1.html").arg(topic);
    return QUrl::fromLocalFile(QDir(ExtractHelpPages()).filePath(page));
}

} // namespace vorrabine
