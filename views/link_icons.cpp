/*
 * Builds and caches the small icons and type names of link records, looking file types up by the
 * extension of the record's local path in Qt's MIME database. icon() returns the plain base icon
 * when the record's overlay index has no resource; otherwise overlaid() paints the overlay mark
 * over the base pixmap. Each result is stored in a hash keyed by suffix (plus overlay for marked
 * icons), so a later call for the same key returns the stored icon.
 */
#include "views/link_icons.h"

#include "crawl/link_record.h"
#include "resources/art/art_icon.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace vorrabine {
namespace {

constexpr int IconSize = 16;
constexpr int OverlaySize = 9;

// Maps an overlay index to its art resource name; any other index yields nullptr, which icon()
// takes as no overlay.
const char* overlayResource(int overlay)
{
    switch (overlay) {
    case LinkOverlay::Complete:
        return "overlay-complete";
    case LinkOverlay::Failed:
        return "overlay-failed";
    case LinkOverlay::Skipped:
        return "overlay-skipped";
    default:
        return nullptr;
    }
}

} // namespace

LinkIcons& LinkIcons::instance()
{
    static LinkIcons icons;
    return icons;
}

QIcon LinkIcons::baseIcon(const QString& suffix)
{
    const auto found = m_base.constFind(suffix);
    if (found != m_base.constEnd())
        return *found;
    // Prefixing the suffix with "x." lets the database match by extension alone, without reading
    // any real file.
    const QMimeType type = m_mimes.mimeTypeForFile(QStringLiteral("x.") + suffix, QMimeDatabase::MatchExtension);
    // Falls back from the type's own icon to its generic icon, then to the style's plain file
    // icon.
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    m_base.insert(suffix, icon);
    return icon;
}

QIcon LinkIcons::overlaid(const QString& suffix, int overlay)
{
    // The newline separates suffix and overlay number in the key, so suffix html with overlay 2
    // gives html, a newline, then 2.
    const QString key = suffix + QLatin1Char('\n') + QString::number(overlay);
    const auto found = m_withOverlay.constFind(key);
    if (found != m_withOverlay.constEnd())
        return *found;
    QPixmap pixmap = baseIcon(suffix).pixmap(IconSize, IconSize);
    // A base icon with no pixmap at this size is replaced by a transparent square, so the mark
    // still has something to be painted on.
    if (pixmap.isNull()) {
        pixmap = QPixmap(IconSize, IconSize);
        pixmap.fill(Qt::transparent);
    }
    const QIcon mark = ArtIcon(overlayResource(overlay));
    if (!mark.isNull()) {
        QPainter painter(&pixmap);
        // The 9-pixel mark sits at x 0, y 16 - 9 = 7, which is the icon's bottom-left corner.
        mark.paint(&painter, QRect(0, IconSize - OverlaySize, OverlaySize, OverlaySize));
    }
    QIcon icon(pixmap);
    m_withOverlay.insert(key, icon);
    return icon;
}

QIcon LinkIcons::icon(const LinkRecord& record)
{
    const QString suffix = QFileInfo(QString::fromStdString(record.localPath())).suffix().toLower();
    const int overlay = record.overlayIndex();
    if (!overlayResource(overlay))
        return baseIcon(suffix);
    return overlaid(suffix, overlay);
}

QString LinkIcons::typeName(const QString& localPath)
{
    const QString suffix = QFileInfo(localPath).suffix().toLower();
    const auto found = m_typeNames.constFind(suffix);
    if (found != m_typeNames.constEnd())
        return *found;
    QString name;
    if (!suffix.isEmpty()) {
        const QMimeType type = m_mimes.mimeTypeForFile(localPath, QMimeDatabase::MatchExtension);
        if (!type.isDefault())
            name = type.comment();
    }
    // Stored even when empty, so a suffix with no known type is looked up only once.
    m_typeNames.insert(suffix, name);
    return name;
}

} // namespace vorrabine
