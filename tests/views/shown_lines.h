#pragma once

#include <QStringList>

namespace vorrabine {

class LineBar;

// Every line a bar shows, top to bottom.
QStringList shownLines(const LineBar& bar);

} // namespace vorrabine
