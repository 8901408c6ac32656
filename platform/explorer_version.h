#pragma once

namespace vorrabine {

// The browser level that start-up checks. Codes below ExplorerCodeRequired stand for a
// browser too old for the program; ExplorerCodeCurrent for a current one.
inline constexpr int ExplorerCodeRequired = 8;
inline constexpr int ExplorerCodeCurrent = 13;

// What the program leans on here is the HTTP library: the top code while it answers,
// 0 when it does not.
int InternetExplorerCode();

} // namespace vorrabine
