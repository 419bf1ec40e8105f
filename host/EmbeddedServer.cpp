/*
 * Runs a server program as a child process and learns its address from the first line it prints.
 * launch() forks it with a pipe on its standard output, waitUntilListening() reads that line
 * within the time limit and fills m_url, and stop() ends the child and reaps it. An open m_out
 * means the line is still to be read; a positive m_pid means there is a child to stop.
 */
#include "host/EmbeddedServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace blib::host {
namespace {
constexpr const char* kListening = "blib-server listening on ";

// Reads the child's first line within `seconds`; empty when it ends or says nothing in time.
std::string readLine(int fd, int seconds) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (line.find('\n') == std::string::npos) {
        // Worked out anew each round, so interrupted calls and a line arriving in pieces do not
        // extend the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {};
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return {};
        line.append(buffer, static_cast<size_t>(n));
    }
    return line.substr(0, line.find('\n'));
}
}  // namespace

bool EmbeddedServer::start(const Options& o, std::string& error) {
    return launch(o, error) && waitUntilListening(error);
}

bool EmbeddedServer::launch(const Options& o, std::string& error) {
    // An earlier child is ended first, or its pid and pipe would be overwritten and it could no
    // longer be reaped.
    stop();
    if (::access(o.binary.c_str(), X_OK) != 0) {
        error = o.binary + " is not there to start";
        return false;
    }
    std::vector<std::string> args{o.binary, "--port", "0", "--host", "127.0.0.1", "--db", o.database};
    if (o.clock) {
        args.push_back("--clock");
        args.push_back(std::to_string(*o.clock));
    }
    // These point into the strings of `args`, which must not change from here on. The list is
    // built before the fork because allocating memory is not allowed in the child.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps both ends out of the new program; the copy that dup2 puts on standard
    // output does not inherit the flag.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = std::string("no pipe for the server: ") + std::strerror(errno);
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("cannot start the server: ") + std::strerror(errno);
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls until exec: the parent may have threads.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid gives that away.
        if (::getppid() != parent) ::_exit(127);
        ::dup2(out[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        // The game's signal mask and handlers are not the server's.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // With the parent's write end closed, reading ends as soon as the child goes instead of
    // waiting out the time limit.
    m_pid = pid;
    m_out = out[0];
    m_startSeconds = o.startSeconds;
    return true;
}

bool EmbeddedServer::waitUntilListening(std::string& error) {
    if (m_out < 0) {
        // The pipe is closed after the first answer, so a repeated call finds only the pid and
        // succeeds at once.
        if (m_pid > 0) return true;
        error = "the server was not started";
        return false;
    }
    const std::string line = readLine(m_out, m_startSeconds);
    ::close(m_out);
    m_out = -1;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // what follows the prefix becomes the URL.
    if (line.rfind(kListening, 0) != 0) {
        error = "the server did not start (" + (line.empty() ? std::string("no answer") : line) + ")";
        stop();
        return false;
    }
    m_url = line.substr(std::strlen(kListening));
    return true;
}

void EmbeddedServer::stop() {
    if (m_out >= 0) ::close(m_out);
    m_out = -1;
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    // The child gets 200 waits of 10 ms, about two seconds, to end by itself before it is killed.
    for (int i = 0; i < 200; ++i) {
        const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        // An error other than an interruption means there is no such child left to wait for, so
        // the state is cleared as after a normal end.
        if (done == m_pid || (done < 0 && errno != EINTR)) {
            m_pid = -1;
            m_url.clear();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_url.clear();
}

}  // namespace blib::host
