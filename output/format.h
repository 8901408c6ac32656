#pragma once

#include <cstdint>
#include <string>

namespace vorrabine {

// The one way byte counts, durations and rates are shown anywhere in the program, so
// that the same quantity always reads the same way ("98Kb", "2m 5s", "234Kb").

// A number in fixed notation with the given number of decimals and a "." before them,
// whatever the process locale says ("1.5", never "1,5"): these texts are fixed, like the
// units after them. Example: FormatDecimal(0.25, 1) gives "0.2" (halves round to even).
std::string FormatDecimal(double value, int decimals);

// A byte count: "1023b", "1.5Kb", "98Kb", "0.5Mb", "5.0Gb" (units are powers of 1024,
// no space before the unit).
std::string FormatSize(std::int64_t bytes);

// A duration in seconds: "0.4s", "59s", "2m 5s", "1h 1m", "1dy 1hr".
std::string FormatDuration(double seconds);

// A transfer rate as whole bytes per second, formatted as a size without the "/sec"
// suffix, which the callers' own texts supply. Zero seconds give a rate of 0.
std::string FormatRate(std::int64_t bytes, double seconds);

} // namespace vorrabine
