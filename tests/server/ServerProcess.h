#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace blib::test {

struct CommandResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built blib-server with `args` and `input` on its stdin, and waits for it.
CommandResult runServerCommand(const std::vector<std::string>& args, const std::string& input = {});

// The built blib-server listening on a free loopback port, stopped (SIGTERM) when the object goes.
class ServerProcess final {
public:
    // Starts `blib-server --port 0 --db DB extraArgs...` and waits until it says where it listens. Its
    // stderr goes to the file `errPath` when one is given, else nowhere.
    ServerProcess(const std::string& db, const std::vector<std::string>& extraArgs = {},
                  const std::string& errPath = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool started() const { return port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Stops the server with `signal` and returns its exit code (0 when it shut down cleanly, 128 + the
    // signal when the signal killed it).
    int stop(int signal = 15);

private:
    pid_t pid_ = -1;
    int port_ = -1;
};

std::string serverBinary();

}  // namespace blib::test
