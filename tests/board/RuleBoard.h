#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/RefPtr.h"
#include "game/board/BLIB.h"
#include "game/board/ClearRules.h"
#include "game/board/Stage.h"
#include "tests/board/BoardFixture.h"

// A board model drawn as text, one string per grid row, one token per column: "." an empty cell, a value
// code, or a value code with a buff letter (R reflect, I invisible, C chain, H hide, F frozen, A anchor).
// Bubbles get ids in reading order, so a result in id order reads like the picture.
class RuleBoard : public BoardFixture {
protected:
    using Cells = std::set<std::pair<int, int>>;

    void SetUp() override {
        BoardFixture::SetUp();
        stage = std::make_unique<Stage>(emptyProto());
    }
    void TearDown() override {
        stage.reset();
        owned.clear();
        BoardFixture::TearDown();
    }

    // A new empty board model, its random stream seeded as at the start, for the next case of a table. The
    // director and the pictures stay: a case leaves nothing on them.
    void freshBoard() {
        stage.reset();
        owned.clear();
        level = ClearLevel();
        blib::Random::seed(kSeed);
        stage = std::make_unique<Stage>(emptyProto());
    }
    static STAGE_PROTO emptyProto() {
        STAGE_PROTO p;
        p.shots = 1;  // no launcher bubbles of its own
        return p;
    }

    void board(const std::vector<std::string>& rows) {
        for (size_t r = 0; r < rows.size(); ++r) {
            std::istringstream in(rows[r]);
            std::string token;
            stage->addRow(static_cast<uint16_t>(r));
            for (uint16_t c = 0; in >> token; ++c) {
                if (token == ".") continue;
                size_t digits = 0;
                const int value = std::stoi(token, &digits);
                put(static_cast<uint16_t>(r), c, static_cast<uint8_t>(value),
                    digits < token.size() ? buffOf(token[digits]) : BUFF_NONE);
            }
        }
    }
    // A bubble placed into the model (the docked shot, or one more board bubble).
    BLIB* put(uint16_t r, uint16_t c, uint8_t value, BUFF_TAG buff = BUFF_NONE) {
        BLIB* b = make(value);
        stage->addBlib(r, c, b);
        b->setBuff(buff);
        if (buff == BUFF_ANCHOR) stage->anchorIds.insert(b->id);
        return b;
    }
    // A bubble outside the model (the flying fireball, the next bubble).
    BLIB* make(uint8_t value) {
        blib::RefPtr<BLIB> b(BLIB::create(static_cast<uint16_t>(stage->nextBlibId++), {0, value, 0, 0, 0}));
        owned.push_back(b);
        return b.get();
    }
    BLIB* at(int r, int c) const { return stage->grid[r][c]; }

    ClearResult clear(BLIB* shot, BLIB* hit = nullptr) {
        return ClearRules::findClear(*stage, level, shot, hit);
    }
    static Cells cells(const std::vector<BLIB*>& list) {
        Cells out;
        for (const BLIB* b : list) out.insert({b->row, b->col});
        return out;
    }
    static std::vector<std::string> sounds(const ClearResult& r) {
        return {r.sounds.begin(), r.sounds.end()};
    }

    std::unique_ptr<Stage> stage;
    ClearLevel level;
    std::vector<blib::RefPtr<BLIB>> owned;

private:
    static BUFF_TAG buffOf(char letter) {
        switch (letter) {
            case 'R':
                return BUFF_REFLECT;
            case 'I':
                return BUFF_INVISIBLE;
            case 'C':
                return BUFF_CHAIN;
            case 'H':
                return BUFF_HIDE;
            case 'F':
                return BUFF_FROZEN;
            case 'A':
                return BUFF_ANCHOR;
        }
        ADD_FAILURE() << "unknown buff letter " << letter;
        return BUFF_NONE;
    }
};
