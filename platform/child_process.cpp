/*
 * Runs a program with its arguments and collects everything it prints, on both output streams,
 * through one pipe, then waits for it to end. The child gets the pipe's write end as its standard
 * output and standard error; the parent closes its own copy right after spawning, so reading ends
 * once the child's copies are closed.
 */
#include "platform/child_process.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vorrabine {

ChildOutcome RunChild(const std::vector<std::string>& arguments)
{
    ChildOutcome outcome;
    if (arguments.empty())
        return outcome;
    int pipeEnds[2];
    // O_CLOEXEC keeps both ends out of the child, except where dup2 places the write end on
    // descriptors 1 and 2.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Without this close the parent would still hold a write end, and read would never return 0.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return outcome;
    }
    outcome.started = true;
    char block[4096];
    for (;;) {
        // A read cut short by a signal is tried again; any other error ends reading as end of file
        // does.
        const ssize_t got = read(pipeEnds[0], block, sizeof block);
        if (got > 0)
            outcome.output.append(block, static_cast<std::size_t>(got));
        else if (got == 0 || errno != EINTR)
            break;
    }
    close(pipeEnds[0]);
    int status = 0;
    // Retried on EINTR so the child is always reaped; exitStatus stays -1 when a signal ended it.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        outcome.exitStatus = WEXITSTATUS(status);
    return outcome;
}

} // namespace vorrabine
