#pragma once

#include <QString>
#include <QStringList>

namespace vorrabine {

// An extension as the extension list keeps it: lower case with a leading "." ("GIF"
// gives ".gif"; an empty text gives ".").
QString ExtensionWord(const QString& typed);

// Where a word goes in a list sorted without regard to case: after the words that sort
// before it or equal it.
int SortedPlace(const QStringList& words, const QString& word);

// True when the list holds the word, compared without regard to case.
bool HoldsWord(const QStringList& words, const QString& word);

} // namespace vorrabine
