#pragma once

namespace vorrabine {

// Replaces this process with the window program installed beside it, with the same
// arguments, so that a command-line run never loads the window libraries. Returns only
// when that program could not be started, with the exit status to end with.
int HandOverToWindow(char** argv);

} // namespace vorrabine
