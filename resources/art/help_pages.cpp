/*
 * Copies every file under the ":/help" resource folder into a "help" folder under the cache
 * location, then writes a version stamp beside them. A later call that finds a matching stamp and
 * every page present returns the folder without copying. In any other state all pages are copied
 * again.
 */
#include "resources/art/help_pages.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace vorrabine {
namespace {

const QString ResourceFolder = QStringLiteral(":/help");
// Records which version of the program wrote the pages beside it.
const QString StampName = QStringLiteral(".version");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the page only on commit, so a short or
    // failed write leaves the earlier page and returns false.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QStringList resourcePages()
{
    QStringList names;
    QDirIterator it(ResourceFolder, QDir::Files);
    while (it.hasNext()) {
        it.next();
        names << it.fileName();
    }
    return names;
}

bool upToDate(const QDir& folder, const QStringList& pages)
{
    if (readAll(folder.filePath(StampName)) != QByteArrayLiteral(VORRABINE_VERSION))
        return false;
    for (const QString& page : pages) {
        if (!folder.exists(page))
            return false;
    }
    return true;
}

} // namespace

QString ExtractHelpPages()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty())
        return QString();
    QDir folder(cache + QStringLiteral("/help"));
    if (!folder.mkpath(QStringLiteral(".")))
        return QString();
    const QStringList pages = resourcePages();
    if (upToDate(folder, pages))
        return folder.absolutePath();
    // The stamp goes first, so that an interrupted refresh is done again next time.
    if (!folder.remove(StampName) && folder.exists(StampName))
        return QString();
    for (const QString& page : pages) {
        if (!writeAll(folder.filePath(page), readAll(ResourceFolder + QLatin1Char('/') + page)))
            return QString();
    }
    if (!writeAll(folder.filePath(StampName), QByteArrayLiteral(VORRABINE_VERSION)))
        return QString();
    return folder.absolutePath();
}

} // namespace vorrabine
