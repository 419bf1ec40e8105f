/*
 * Runs the blib-server binary as a child process, either once to its end with all output
 * collected, or in the background until it is stopped. Both ways go through spawn(), which hands
 * back the read ends of the pipes, and exitCodeOf(), which reaps the child. A background server
 * picks its own port, which is read from the first line it prints.
 */
#include "tests/server/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace blib::test {
namespace {

// Forks and execs blib-server; the child's stdout goes to the returned pipe end, its stderr to `errFd`'s
// pipe when one is asked for (else nowhere), its stdin comes from `input` (else nothing).
pid_t spawn(const std::vector<std::string>& args, int& outFd, int* errFd = nullptr, const std::string* input = nullptr,
            const std::string& errPath = {}) {
    int pipeFds[2];
    int errFds[2] = {-1, -1};
    int inFds[2] = {-1, -1};
    // Close-on-exec drops the pipe ends at execv(), while the copies dup2() makes do not carry the
    // flag, so the server keeps just its standard streams.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (errFd && pipe2(errFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (input && pipe2(inFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> argv{serverBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // These pointers lead into the strings of `argv`, which must not change from here to execv().
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        const int devNull = open("/dev/null", O_RDWR);
        const int errFile = errPath.empty() ? -1 : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(errFd ? errFds[1] : errFile >= 0 ? errFile : devNull, STDERR_FILENO);
        dup2(input ? inFds[0] : devNull, STDIN_FILENO);
        execv(cargv[0], cargv.data());
        // Reached only when execv() fails; _exit() skips the exit handlers and buffers copied from
        // the parent, which sees code 127.
        _exit(127);
    }
    // While the parent held this write end, reading the pipe would never come to an end.
    close(pipeFds[1]);
    outFd = pipeFds[0];
    if (errFd) {
        close(errFds[1]);
        *errFd = errFds[0];
    }
    if (input) {
        close(inFds[0]);
        std::size_t done = 0;
        while (done < input->size()) {
            const ssize_t n = write(inFds[1], input->data() + done, input->size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // Closing tells the child that its input is over; with an empty input that happens at
        // once.
        close(inFds[1]);
    }
    return pid;
}

int exitCodeOf(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A child ended by a signal gets the shell's code, such as 128 + 15 = 143 for SIGTERM.
    return 128 + WTERMSIG(status);
}

}  // namespace

std::string serverBinary() { return std::string(BLIB_BINARY_DIR) + "/blib-server"; }

CommandResult runServerCommand(const std::vector<std::string>& args, const std::string& input) {
    int fd = -1, errFd = -1;
    const pid_t pid = spawn(args, fd, &errFd, &input);
    CommandResult r;
    // Both pipes at once, so that neither can fill up while the other is read.
    pollfd p[2] = {{fd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    while (open > 0 && poll(p, 2, -1) > 0) {
        for (int i = 0; i < 2; ++i) {
            // A hang-up or error also leads to read(), whose 0 or -1 then closes that pipe.
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(p[i].fd, buf, sizeof buf);
            if (n > 0) {
                (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
            } else {
                close(p[i].fd);
                // poll() passes over negative descriptors, so the other pipe can go on alone.
                p[i].fd = -1;
                --open;
            }
        }
    }
    // Waited for only after both pipes have ended, so the child cannot be stuck writing output
    // nobody reads.
    r.exitCode = exitCodeOf(pid);
    return r;
}

ServerProcess::ServerProcess(const std::string& db, const std::vector<std::string>& extraArgs,
                             const std::string& errPath) {
    // Port 0 lets the system choose a free port, so servers can run side by side.
    std::vector<std::string> args{"--port", "0", "--db", db};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    int fd = -1;
    pid_ = spawn(args, fd, nullptr, nullptr, errPath);

    // The first line names the port: "blib-server listening on http://127.0.0.1:PORT".
    std::string line;
    pollfd p{fd, POLLIN, 0};
    // The line may come in pieces, so they are gathered up to the newline; the 10 s limit applies
    // to each wait, not to the whole.
    while (line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    const auto colon = line.rfind(':');
    if (line.find("listening on") != std::string::npos && colon != std::string::npos)
        port_ = std::atoi(line.c_str() + colon + 1);
}

int ServerProcess::stop(int signal) {
    // Makes the destructor harmless after an explicit stop(); kill() with -1 would signal every
    // process it may reach.
    if (pid_ < 0) return -1;
    kill(pid_, signal);
    const int code = exitCodeOf(pid_);
    pid_ = -1;
    return code;
}

ServerProcess::~ServerProcess() { stop(); }

}  // namespace blib::test
