#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace vorrabine {

class NumberField;

// The title of the messages that refuse an entry.
inline const QString EntryMessageTitle = QStringLiteral("Vorrabine");

// A decimal number that makes up the whole text, spaces around it allowed ("1.5").
std::optional<double> ParseDecimalEntry(const QString& text);
// A whole number that makes up the whole text ("20").
std::optional<long long> ParseWholeEntry(const QString& text);

// "Please enter an integer between 0 and 365."
QString WholeRangeMessage(int minimum, int maximum);
// "Please enter a number between 0 and 99999."
QString DecimalRangeMessage(double minimum, double maximum);

// Shows the message over the field's dialog and gives the field the focus with its text
// selected, so that the dialog stays open for a correction.
void RefuseEntry(NumberField& field, const QString& message);

// The field's whole number when it lies within the range; otherwise the range message
// (or "Please enter an integer." for a text that is no number) and nothing.
std::optional<int> ReadWholeEntry(NumberField& field, int minimum, int maximum);

} // namespace vorrabine
