/*
 * Collects a bar's lines from its model, in row order.
 */
#include "tests/views/shown_lines.h"

#include "views/line_bar.h"
#include "views/text_line_model.h"

namespace vorrabine {

QStringList shownLines(const LineBar& bar)
{
    QStringList out;
    for (int row = 0; row < bar.lines().rowCount(); ++row)
        out.append(bar.lines().line(row));
    return out;
}

} // namespace vorrabine
