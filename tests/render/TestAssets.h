#pragma once
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/Types.h"
#include "engine/platform/FileUtils.h"

// Files for one test, in a folder of its own (tests run in parallel processes).
inline std::string testAssetDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = std::string(BLIB_BINARY_DIR) + "/tests/render/assets/" + info->test_suite_name() + "." + info->name() + "/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Writes a w×h PNG whose pixel (x, y) (top-left origin) is colour(x, y).
inline bool writePng(const std::string& path, int w, int h, const std::function<blib::Color4B(int, int)>& colour) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const blib::Color4B c = colour(x, y);
            auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// A picture with four coloured quadrants (top-left red, top-right green, bottom-left blue, bottom-right
// white), so that any turn or mirror shows.
inline blib::Color4B quadrant(int x, int y, int w, int h) {
    const bool right = x >= w / 2, bottom = y >= h / 2;
    if (!right && !bottom) return {255, 0, 0, 255};
    if (right && !bottom) return {0, 255, 0, 255};
    if (!right) return {0, 0, 255, 255};
    return {255, 255, 255, 255};
}
