#pragma once
#include <optional>
#include <string>
#include <sys/types.h>

namespace blib::host {

// The reference game server as a child process the game owns: started on a free loopback port with its
// database in the data folder, ended with the game (also when the game is killed: the child is told to
// go when its parent dies). Out of the box the game has a server this way; a `server_url` setting or
// BLIB_SERVER_URL names another one instead.
class EmbeddedServer final {
public:
    struct Options {
        std::string binary;               // the blib-server executable
        std::string database;             // its SQLite file
        std::optional<long long> clock;   // a fixed clock for /now (a headless run with --clock)
        int startSeconds = 10;            // how long to wait for its "listening" line
    };

    EmbeddedServer() = default;
    ~EmbeddedServer() { stop(); }
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    // Starts the child and waits for its address; false with the reason in `error`.
    bool start(const Options& options, std::string& error);
    // start() in two halves, so that the game can open its window while the child starts up: launch()
    // starts the child, waitUntilListening() waits for its address (and stops a child that gives none).
    bool launch(const Options& options, std::string& error);
    bool waitUntilListening(std::string& error);
    // Asks the child to stop (SIGTERM), waits for it, and kills it if it does not go within two seconds.
    void stop();

    bool isRunning() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // "http://127.0.0.1:PORT" once started.
    const std::string& url() const { return m_url; }

private:
    pid_t m_pid = -1;
    int m_out = -1;  // the child's standard output until its first line is read
    int m_startSeconds = 10;
    std::string m_url;
};

}  // namespace blib::host
