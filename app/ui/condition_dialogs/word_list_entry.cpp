/*
 * Helpers for word lists that compare words without regard to case.
 */
#include "app/ui/condition_dialogs/word_list_entry.h"

#include <algorithm>

namespace vorrabine {

QString ExtensionWord(const QString& typed)
{
    const QString lower = typed.toLower();
    return lower.startsWith(QLatin1Char('.')) ? lower : QLatin1Char('.') + lower;
}

int SortedPlace(const QStringList& words, const QString& word)
{
    // upper_bound needs the list already sorted in the same case-blind order. With ["a","B"] and
    // "b" it returns 2, the place after the equal "B".
    const auto after = std::upper_bound(words.begin(), words.end(), word, [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return static_cast<int>(after - words.begin());
}

bool HoldsWord(const QStringList& words, const QString& word)
{
    return words.contains(word, Qt::CaseInsensitive);
}

} // namespace vorrabine
