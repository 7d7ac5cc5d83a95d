/*
 * Starts a child process with its two output streams connected to pipes, collects both until they
 * close, and then waits for the exit status. The order matters: the parent closes its write ends
 * before draining, and drains before waiting. Failure to create the pipes, start the program, poll
 * or wait is thrown as std::runtime_error, while a failing program is reported through the result.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace testsupport {
namespace {

    void check(bool ok, const char* what)
    {
        if (!ok)
            throw std::runtime_error(std::string("runProgram: ") + what + " failed");
    }

    // Reads both pipes until both are closed, so that neither can fill up and block the child.
    void drain(int outFd, int errFd, std::string& out, std::string& err)
    {
        pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        std::string* sinks[2] = {&out, &err};
        int open = 2;
        char buffer[4096];
        while (open > 0) {
            check(poll(fds, 2, -1) >= 0, "poll");
            for (int i = 0; i < 2; ++i) {
                // poll clears revents for a negative descriptor, so a stream already marked closed
                // is passed over.
                if (fds[i].fd < 0 || fds[i].revents == 0)
                    continue;
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    sinks[i]->append(buffer, std::size_t(n));
                } else {
                    // End of file and a read error both end the stream; the loop stops once both
                    // are done.
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }

}   // namespace

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    // Close-on-exec matters when several threads call this at once: a child started by another
    // thread would otherwise inherit these write ends and delay the end of file. The adddup2
    // copies below stay open in the child.
    check(pipe2(outPipe, O_CLOEXEC) == 0 && pipe2(errPipe, O_CLOEXEC) == 0, "pipe2");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, read would never report end of file and drain would not
    // return.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        throw std::runtime_error("runProgram: cannot start " + program);
    }

    ProgramRun run {{}, {}, -1};
    drain(outPipe[0], errPipe[0], run.output, run.errors);
    int status = 0;
    check(waitpid(pid, &status, 0) == pid, "waitpid");
    // A program ended by a signal leaves exitStatus at -1.
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    return run;
}

}   // namespace testsupport
