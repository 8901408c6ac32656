#pragma once

#include <QString>

#include <optional>

class QMimeData;

namespace vorrabine {

// What a drop of text, a file or a shortcut onto a word list adds: the dropped text (or
// the first file's path), the target of the shortcut it names if it names one, taken as
// a start address is ("www.example.com/a" becomes "http://www.example.com/a"). Nothing
// unless that is an http or https URL.
std::optional<QString> DroppedUrl(const QMimeData& data);
std::optional<QString> UrlFromDroppedText(const QString& text);

} // namespace vorrabine
