#pragma once

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QString>

namespace vorrabine {

class LinkRecord;

// The small icons of the link views: the desktop's icon for a file of the record's local
// name (the file need not exist) with the record's status overlay in its corner. Each
// distinct icon is made once and kept for the process. Window thread only.
class LinkIcons {
public:
    static LinkIcons& instance();

    QIcon icon(const LinkRecord& record);
    // The desktop's name for the type of a file of this name; empty when it has none.
    QString typeName(const QString& localPath);

private:
    QIcon baseIcon(const QString& suffix);
    QIcon overlaid(const QString& suffix, int overlay);

    QMimeDatabase m_mimes;
    QHash<QString, QIcon> m_base;
    QHash<QString, QIcon> m_withOverlay;
    QHash<QString, QString> m_typeNames;
};

} // namespace vorrabine
