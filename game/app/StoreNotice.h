#pragma once
#include <string>
#include <vector>

namespace blib {
class Node;
}

// Tells the player, once per launch and kind, that their progress is not where they expect it: the save
// was damaged and replaced, the data folder cannot be written, the records cannot be read with this
// build's keys, or writes have started to fail (a full disk). The game keeps running in every case; the
// notice is a panel of the game's own with an OK button, shown on the start page or, for a failure met
// later, on the running scene. The dump's "store" says the same for scripts.
class StoreNotice final {
public:
    // Looks at the store and the player data after they were loaded; queues what must be said.
    static void checkAtLaunch();
    // Puts the queued notices on `parent` (the start page), if any.
    static void showPendingOn(blib::Node* parent);
    // The texts shown so far, in order (for tests and the dump).
    static const std::vector<std::string>& shown();

private:
    static void queue(const std::string& key, std::vector<std::string> lines);
};
