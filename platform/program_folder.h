#pragma once

#include <string>

namespace vorrabine {

// The folder of this program's own file as the system knows it, never one found through
// PATH or the working folder, without a final "/" (but "/" itself); empty when it cannot
// be told. What the program starts or loads beside itself is looked for only there.
std::string ProgramFolder();

} // namespace vorrabine
