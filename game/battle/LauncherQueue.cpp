/*
 * Tracks which two bubbles of the stage's ready queue are loaded and next, and redraws the colours
 * of the board's changers. A swap alters the pointers here and the stage's queue together, since
 * both must agree on the order.
 */
#include "game/battle/LauncherQueue.h"

#include <set>
#include <utility>

#include "game/board/BLIB.h"
#include "game/board/Stage.h"

void LauncherQueue::load(Stage& stage) {
    if (stage.readyBlibs.size() == 1) {
        stage.changeWaitToReady(m_loaded, m_next);
        return;
    }
    m_loaded = m_next = nullptr;
    auto it = stage.readyBlibs.begin();
    if (it != stage.readyBlibs.end()) m_loaded = *it++;
    if (it != stage.readyBlibs.end()) m_next = *it;
}

void LauncherQueue::refill(Stage& stage) { stage.changeWaitToReady(m_loaded, m_next); }

bool LauncherQueue::swap(Stage& stage) {
    if (!m_next || m_swapping) return false;
    std::swap(m_loaded, m_next);
    stage.switchReadyBlib();
    return true;
}

void LauncherQueue::fired(const BLIB* shot) {
    // Compared by identity, so a different bubble that is loaded by now stays loaded.
    if (m_loaded == shot) m_loaded = nullptr;
}

void LauncherQueue::empty() { m_loaded = m_next = nullptr; }

bool recolourChangers(Stage& stage) {
    bool any = false;
    // A copy: a recolour may release a colour, which recolours the ready bubbles but never a changer.
    for (uint32_t id : std::set<uint32_t>(stage.changeIds)) {
        BLIB* b = stage.getBlib(static_cast<uint16_t>(id));
        if (!b) continue;
        const uint8_t v = stage.randomValue(0);
        any = true;
        if (v == b->value) continue;
        const uint8_t old = b->value;
        // The new colour is counted before the old one is released: that release may recolour
        // ready bubbles, and the counts must include this bubble's new colour by then.
        ++stage.colorRefs[v];
        b->setValue(v);
        stage.releaseColorRef(old);
    }
    return any;
}
