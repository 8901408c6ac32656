#pragma once

#include <string>

namespace vorrabine {

// The outcome of a failed network call: a number in the range the rest of the program
// knows from the Windows Internet library (12002 time-out, 12029 cannot connect, ...) and a
// readable text of at most MaxTextLength characters. Code 0 means no error.
struct InternetError {
    static constexpr int None = 0;
    static constexpr int TimedOut = 12002;
    static constexpr int InternalError = 12004;
    static constexpr int InvalidUrl = 12005;
    static constexpr int NameNotResolved = 12007;
    static constexpr int OperationCancelled = 12017;
    static constexpr int IncorrectHandleState = 12019;
    static constexpr int CannotConnect = 12029;
    static constexpr int ConnectionAborted = 12030;
    static constexpr int ConnectionReset = 12031;
    static constexpr int InvalidServerResponse = 12152;
    static constexpr int InvalidHeader = 12153;
    static constexpr int Disconnected = 12163;
    static constexpr int SecureFailure = 12175;

    static constexpr std::size_t MaxTextLength = 1024;

    int code = None;
    std::string text;

    explicit operator bool() const { return code != None; }
};

} // namespace vorrabine
