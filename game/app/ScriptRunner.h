#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct cJSON;

// Drives the game from a text script, one line per step, before every frame: touches, keys, text, the
// device clock, the network switch, screenshots, dumps and checks of the dump. A line that waits (wait,
// drag, until) holds the script for game time, not wall time. The whole script is checked when it is
// loaded, so a bad line stops the run before anything happens.
class ScriptRunner final {
public:
    struct Line {
        int number = 0;
        std::string verb;
        std::vector<std::string> args;
    };

    // false with "FILE:LINE: message" in `error` for the first bad line.
    bool load(const std::string& path, std::string& error);
    bool parse(const std::string& text, const std::string& name, std::string& error);

    // Runs lines until one of them waits or the script ends.
    void beforeFrame();
    bool isFinished() const { return m_next >= m_lines.size() && !m_waiting; }
    // 0 when every expect held, 1 when one did not or an until timed out.
    int exitCode() const { return m_failed ? 1 : 0; }
    // An until that timed out ends the run at once.
    bool isAborted() const { return m_aborted; }
    // "FILE:LINE" of the line being run or next to run, for a run that ended before the script did;
    // empty when the script is finished.
    std::string stoppedAt() const;

    std::function<bool(const std::string& path)> onShot;  // writes a screenshot
    std::function<void(bool on)> onNet;                    // switches the network type
    // Resizes the window to `width` × `height` points; false when there is no window to resize.
    std::function<bool(int width, int height)> onWindow;
    // The mouse's left button as the platform reports it: "down", "move" or "up" at a point of the
    // window (points, origin top-left), through the view's own mapping; false without a view.
    std::function<bool(const std::string& what, float x, float y)> onMouse;

    // The network switch the script sets before anything else happens (its `net` lines ahead of every
    // other line): applied before the game launches, so that it covers the launch's own requests too.
    std::optional<bool> leadingNet() const;

    // Compares a dump value with a script value; exposed for tests.
    static bool compare(const cJSON* actual, const std::string& op, const std::string& expected);
    // Finds the value at a dotted path ("scene.running", "battle.grid.0.3"); null when absent.
    static const cJSON* lookup(const cJSON* root, const std::string& path);

private:
    bool check(const Line& line, std::string& why) const;
    void run(const Line& line);
    bool stepWait();
    std::string where(const Line& line) const;

    std::string m_name;
    std::vector<Line> m_lines;
    size_t m_next = 0;
    bool m_failed = false;
    bool m_aborted = false;

    // The line being waited on, if any.
    bool m_waiting = false;
    const Line* m_current = nullptr;
    double m_waitStart = 0;
    double m_waitLength = 0;
};
