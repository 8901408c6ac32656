#pragma once

#include <exception>
#include <string>

namespace vorrabine {

// Runs one step of a scanner. Exceptions stop at the scanner: one thrown by the step
// (out of memory, a link sink that failed) marks the scan failed with its text, and the
// step reports false instead of unwinding into the worker.
template <typename Step>
bool GuardedScanStep(bool& failed, std::string& failure, Step&& step)
{
    if (failed)
        return false;
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown exception";
    }
    failed = true;
    return false;
}

} // namespace vorrabine
