#pragma once

#include <string>
#include <vector>

namespace vorrabine {

// What a finished child process left.
struct ChildOutcome {
    bool started = false;
    int exitStatus = -1; // -1 when it did not exit normally
    std::string output;  // standard output and standard error, as they came
};

// Runs a program found on PATH with the arguments as they stand (no shell reads them),
// standard input from /dev/null, and waits for it.
ChildOutcome RunChild(const std::vector<std::string>& arguments);

} // namespace vorrabine
