/*
 * Paints a small set of pictures from coverage functions and writes them, with the text files that
 * describe them, into one folder. Shapes go into straight-alpha Image buffers, are wrapped in
 * Frames, placed on a sheet by pack(), saved through SDL_image and listed in a plist or atlas
 * text. pack() fills in the position of each frame, so it has to run before that text is built.
 * writeAll() works through the sprite sheet, the skeleton and the particles in turn and stops at
 * the first failed write, leaving the files already written.
 */
#include "engine/gallery/GalleryAssets.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <sstream>
#include <vector>

#include "engine/platform/FileUtils.h"

namespace blib {
namespace {
struct Rgba {
    float r, g, b, a;
};

// A straight-alpha picture drawn by coverage functions, 4×4 supersampled for smooth edges.
struct Image {
    int w, h;
    std::vector<uint8_t> px;
    // Zero-filled, so a new image is fully transparent. The cast to size_t comes first so that the
    // product is not computed in int.
    Image(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_ * 4, 0) {}

    // Source-over for straight alpha: each colour is weighted by its own alpha, then divided by
    // the resulting alpha. Half-opaque red over opaque blue gives alpha 1 and an even mix; over an
    // empty pixel the colour stays as it is and the alpha becomes c.a.
    void over(int x, int y, Rgba c) {
        uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        const float da = p[3] / 255.0f, a = c.a + da * (1 - c.a);
        // Both layers are transparent here, and mix() would divide by zero.
        if (a <= 0) return;
        auto mix = [&](float s, uint8_t d) { return (s * c.a + d / 255.0f * da * (1 - c.a)) / a; };
        p[0] = static_cast<uint8_t>(std::lround(mix(c.r, p[0]) * 255));
        p[1] = static_cast<uint8_t>(std::lround(mix(c.g, p[1]) * 255));
        p[2] = static_cast<uint8_t>(std::lround(mix(c.b, p[2]) * 255));
        p[3] = static_cast<uint8_t>(std::lround(a * 255));
    }
    // inside(x, y) in pixel units; colour(x, y) for the covered part.
    void paint(const std::function<bool(float, float)>& inside, const std::function<Rgba(float, float)>& colour) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Counts the hits among 16 sample points, at 0.125, 0.375, 0.625 and 0.875 in each
                // direction. The colour is taken once, at the pixel centre, and its alpha scaled
                // by the hits: 4 of 16 gives a quarter. At an edge that centre may lie just
                // outside the shape, so colour functions must cope with such points.
                int n = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        if (inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4)) ++n;
                if (!n) continue;
                Rgba c = colour(x + 0.5f, y + 0.5f);
                c.a *= n / 16.0f;
                over(x, y, c);
            }
    }
    // The pixel at (x, y) moves to column h - 1 - y of row x, in an image whose width is the old
    // height. A 64×40 picture becomes 40×64, and its top-left pixel lands at the top right, in
    // column 39.
    Image rotatedClockwise() const {
        Image r(h, w);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::copy_n(&px[(static_cast<size_t>(y) * w + x) * 4], 4, &r.px[(static_cast<size_t>(x) * h + (h - 1 - y)) * 4]);
        return r;
    }
};

// Takes 0xRRGGBB and gives channels from 0 to 1; 0x56B4E9 has red 0x56 = 86, so r is about 0.34.
Rgba hex(uint32_t rgb, float a = 1) {
    return {((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f, a};
}

auto solid(Rgba c) {
    // Captures the colour by value, because the returned function outlives the parameter.
    return [c](float, float) { return c; };
}

// Clamps the point to the rectangle shrunk by r and tests its distance from there, which matters
// only near the corners. With r = 10 and a corner at the origin, (1, 1) clamps to (10, 10); 81 +
// 81 exceeds 100, so it is outside. r must not exceed half the shorter side, or std::clamp gets
// its limits in the wrong order.
bool inRoundRect(float x, float y, float x0, float y0, float x1, float y1, float r) {
    const float cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// A rounded, thick-outlined shape in `fill` with a lighter top half.
Image panel(int w, int h, float radius, float outline, Rgba fill, Rgba rim) {
    Image im(w, h);
    im.paint([&](float x, float y) { return inRoundRect(x, y, 0, 0, w, h, radius); }, solid(rim));
    // Painted over the rim, inset by the outline. The radius shrinks by the same amount, which
    // keeps the border equally thick around the corners, so the outline must not be larger than
    // the radius.
    im.paint([&](float x, float y) { return inRoundRect(x, y, outline, outline, w - outline, h - outline, radius - outline); },
             [&](float, float y) {
                 // Moves the upper half 15% of the way to white, so a channel of 0.4 becomes 0.49;
                 // the lower half keeps the plain fill.
                 const float k = y < h / 2.0f ? 0.15f : 0;
                 return Rgba{fill.r + (1 - fill.r) * k, fill.g + (1 - fill.g) * k, fill.b + (1 - fill.b) * k, fill.a};
             });
    return im;
}

Image ball(int n, Rgba base) {
    Image im(n, n);
    // The radius stops 1 px short of the image edge, which leaves room for the smoothed border.
    const float c = n / 2.0f, r = n / 2.0f - 1;
    auto in = [&](float x, float y) { return (x - c) * (x - c) + (y - c) * (y - c) <= r * r; };
    im.paint(in, [&](float x, float y) {
        // Distance from a light spot up and to the left of the centre; for n = 64 the centre is 32
        // and the spot is at 25.6. The colour moves up to halfway to white there, and the outer 3
        // px are darkened by 45%.
        const float d = std::sqrt((x - c * 0.8f) * (x - c * 0.8f) + (y - c * 0.8f) * (y - c * 0.8f)) / (r * 1.4f);
        const float k = std::clamp(1 - d, 0.0f, 1.0f) * 0.5f, rim = std::hypot(x - c, y - c) > r - 3 ? 0.45f : 0;
        return Rgba{(base.r + (1 - base.r) * k) * (1 - rim), (base.g + (1 - base.g) * k) * (1 - rim),
                    (base.b + (1 - base.b) * k) * (1 - rim), 1};
    });
    // A small, mostly opaque white glint; dividing x by 1.4 stretches the circle into a wide
    // ellipse.
    im.paint([&](float x, float y) { return std::hypot((x - c * 0.65f) / 1.4f, y - c * 0.6f) < r * 0.18f; }, solid(hex(0xffffff, 0.85f)));
    return im;
}

bool inStar(float x, float y, float cx, float cy, float outer, float inner) {
    // The angle is measured from straight up, since y grows downwards here, so one point of the
    // star is at the top.
    const float a = std::atan2(x - cx, cy - y), d = std::hypot(x - cx, y - cy);
    const float sector = 2 * std::numbers::pi_v<float> / 5;
    // atan2 can be negative and fmod keeps the sign, so a full turn is added first to keep t
    // between 0 and 1.
    float t = std::fmod(a + 2 * std::numbers::pi_v<float>, sector) / sector;  // 0..1 across one point
    t = std::fabs(t - 0.5f) * 2;  // 1 at a point, 0 between points
    // The allowed radius changes linearly with the angle. With outer 46 and inner 20, it is 33
    // midway between a point and a notch.
    return d <= inner + (outer - inner) * t;
}

// The image stays unturned even when rotate is set; pack() turns a copy. x and y are the top-left
// corner on the sheet and mean nothing until pack() has run.
struct Frame {
    std::string name;
    Image image;
    bool rotate = false;
    int x = 0, y = 0;
};

bool savePng(const Image& im, const std::string& path) {
    // The surface borrows the image's pixels without copying them, so the image must outlive it.
    // SDL_PIXELFORMAT_RGBA32 means the bytes r, g, b, a in that order on either endianness, as
    // over() stores them.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(im.px.data()), im.w, im.h, 32, im.w * 4,
                                                        SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// Shelf packing with 2 px gaps; rotated frames take their turned size.
Image pack(std::vector<Frame>& frames, int width) {
    // The first pass only places the frames, since the sheet height is known once the last shelf
    // is filled. Placed widths must be at most width - 4.
    int x = 2, y = 2, shelf = 0;
    for (Frame& f : frames) {
        const int w = f.rotate ? f.image.h : f.image.w, h = f.rotate ? f.image.w : f.image.h;
        // Starts a new shelf below the tallest frame so far. On the 512 px sheet, the five frames
        // before the bar bring x to 396; 396 + 300 + 2 is too wide, so the bar goes to (2, 68),
        // under a 64 px shelf.
        if (x + w + 2 > width) {
            x = 2;
            y += shelf + 2;
            shelf = 0;
        }
        f.x = x;
        f.y = y;
        x += w + 2;
        shelf = std::max(shelf, h);
    }
    Image sheet(width, y + shelf + 2);
    for (const Frame& f : frames) {
        // The turned copy has the same size that was reserved above. Rows are copied rather than
        // blended, and the gaps stay transparent.
        const Image src = f.rotate ? f.image.rotatedClockwise() : f.image;
        for (int yy = 0; yy < src.h; ++yy)
            std::copy_n(&src.px[static_cast<size_t>(yy) * src.w * 4], src.w * 4,
                        &sheet.px[(static_cast<size_t>(f.y + yy) * sheet.w + f.x) * 4]);
    }
    return sheet;
}

// Sizes are written unturned even for a rotated frame: the arrow is listed as {64,40} although it
// covers 40×64 pixels on the sheet. Nothing is trimmed, so offsets are zero and the source
// rectangle is the full picture.
std::string sheetPlist(const std::vector<Frame>& frames, const std::string& texture, int w, int h) {
    std::ostringstream o;
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>\n";
    for (const Frame& f : frames) {
        o << "<key>" << f.name << "</key>\n<dict>\n"
          << "<key>frame</key><string>{{" << f.x << "," << f.y << "},{" << f.image.w << "," << f.image.h << "}}</string>\n"
          << "<key>offset</key><string>{0,0}</string>\n"
          << "<key>rotated</key><" << (f.rotate ? "true" : "false") << "/>\n"
          << "<key>sourceColorRect</key><string>{{0,0},{" << f.image.w << "," << f.image.h << "}}</string>\n"
          << "<key>sourceSize</key><string>{" << f.image.w << "," << f.image.h << "}</string>\n</dict>\n";
    }
    o << "</dict>\n<key>metadata</key>\n<dict>\n<key>format</key><integer>2</integer>\n"
      << "<key>size</key><string>{" << w << "," << h << "}</string>\n"
      << "<key>textureFileName</key><string>" << texture << "</string>\n</dict>\n</dict>\n</plist>\n";
    return o.str();
}

std::string particlePlist(const std::string& texture, int maxParticles, float duration, float life, float speed,
                          Rgba start, Rgba end, float startSize, float endSize, float gravityY, bool additive) {
    std::ostringstream o;
    // Numbers go through the stream's default float format, so 80.0f is written as 80.
    auto real = [&](const char* k, float v) { o << "<key>" << k << "</key><real>" << v << "</real>\n"; };
    o << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    real("maxParticles", static_cast<float>(maxParticles));
    real("duration", duration);
    real("particleLifespan", life);
    // The random spread of life, speed and start size is a quarter of the base value; a life of 1
    // second gets a variance of 0.25.
    real("particleLifespanVariance", life * 0.25f);
    real("angle", 90);
    real("angleVariance", 35);
    real("speed", speed);
    real("speedVariance", speed * 0.25f);
    real("gravityx", 0);
    real("gravityy", gravityY);
    real("sourcePositionVariancex", 6);
    real("sourcePositionVariancey", 6);
    real("startColorRed", start.r); real("startColorGreen", start.g); real("startColorBlue", start.b); real("startColorAlpha", start.a);
    real("finishColorRed", end.r); real("finishColorGreen", end.g); real("finishColorBlue", end.b); real("finishColorAlpha", end.a);
    real("startParticleSize", startSize);
    real("startParticleSizeVariance", startSize * 0.25f);
    real("finishParticleSize", endSize);
    real("emitterType", 0);
    real("blendFuncSource", 770);
    real("blendFuncDestination", additive ? 1 : 771);
    o << "<key>textureFileName</key><string>" << texture << "</string>\n</dict>\n</plist>\n";
    return o.str();
}

// Attachment names and sizes must match the parts that writeAll() packs into g_skel.atlas, and
// parents are listed before their children. The arm picture is 60 wide and centred 26 along its
// bone, so it spans -4 to 56 and swings about its left end. Both animations end on the pose they
// begin with, so they can loop without a jump.
const char* kSkeletonJson = R"({
 "skeleton": {"width": 120, "height": 160},
 "bones": [{"name": "root", "x": 0, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1},
           {"name": "body", "parent": "root", "x": 0, "y": 45, "rotation": 0, "scaleX": 1, "scaleY": 1},
           {"name": "head", "parent": "body", "x": 0, "y": 62, "rotation": 0, "scaleX": 1, "scaleY": 1},
           {"name": "arm", "parent": "body", "x": 24, "y": 20, "rotation": 0, "scaleX": 1, "scaleY": 1}],
 "slots": [{"name": "arm", "bone": "arm", "attachment": "g_skel_arm", "color": "ffffffff"},
           {"name": "body", "bone": "body", "attachment": "g_skel_body", "color": "ffffffff"},
           {"name": "head", "bone": "head", "attachment": "g_skel_head", "color": "ffffffff"}],
 "skins": [{"name": "default", "attachments": {
   "arm": {"g_skel_arm": {"x": 26, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1, "width": 60, "height": 16}},
   "body": {"g_skel_body": {"x": 0, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1, "width": 60, "height": 90}},
   "head": {"g_skel_head": {"x": 0, "y": 0, "rotation": 0, "scaleX": 1, "scaleY": 1, "width": 48, "height": 48}}}}],
 "animations": {
  "run": {"bones": {"arm": {"rotate": [{"time": 0, "angle": -30}, {"time": 0.5, "angle": 50}, {"time": 1.0, "angle": -30}]},
                    "body": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 0.5, "x": 0, "y": 12}, {"time": 1.0, "x": 0, "y": 0}]}}},
  "pop": {"bones": {"head": {"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 0.25, "x": 1.5, "y": 1.5}, {"time": 0.5, "x": 1, "y": 1}]}},
          "slots": {"head": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 0.25, "color": "ff8080ff"}, {"time": 0.5, "color": "ffffffff"}]}}}
 }
})";
}  // namespace

bool GalleryAssets::writeAll(const std::string& dir) {
    if (!FileUtils::createDirectories(dir)) return false;
    const std::string d = dir.back() == '/' ? dir : dir + "/";

    // The order decides the place on the sheet, because pack() does not sort.
    std::vector<Frame> frames;
    frames.push_back({BALL, ball(64, hex(0x56B4E9))});
    frames.push_back({PANEL, panel(48, 48, 14, 5, hex(0xFFF4D6), hex(0x5A3A1A))});
    frames.push_back({BUTTON, panel(160, 64, 24, 5, hex(0xF0A030), hex(0x6A3A00))});
    frames.push_back({BOX, panel(56, 56, 12, 5, hex(0xFFFFFF), hex(0x304060))});
    Image check(56, 56);
    check.paint([](float x, float y) {
        auto seg = [](float px, float py, float ax, float ay, float bx, float by) {
            // Projects the point onto the segment and clamps to its ends, so the result is the
            // distance to a line with round caps. The ends a and b must differ, or this divides by
            // zero. Distances below 5 make a stroke 10 px thick, and the two strokes meet at (24,
            // 42).
            const float t = std::clamp(((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)), 0.0f, 1.0f);
            return std::hypot(px - ax - t * (bx - ax), py - ay - t * (by - ay));
        };
        return seg(x, y, 12, 28, 24, 42) < 5 || seg(x, y, 24, 42, 46, 12) < 5;
    }, solid(hex(0x009E73)));
    frames.push_back({CHECK, check});
    Image bar(300, 24);
    // Only red changes along the bar, from 0.2 at the left to 0.8 at the right, so it runs from
    // green towards yellow.
    bar.paint([](float x, float y) { return inRoundRect(x, y, 0, 0, 300, 24, 10); },
              [](float x, float) { return Rgba{0.2f + 0.6f * x / 300, 0.75f, 0.25f, 1}; });
    frames.push_back({BAR, bar});
    Image star(96, 96);
    // Centred at y = 50, the star reaches from 4 at its top point to about 87 at the lower two.
    star.paint([](float x, float y) { return inStar(x, y, 48, 50, 46, 20); }, solid(hex(0xF0E442)));
    frames.push_back({STAR, star});
    Image arrow(64, 40);
    // A shaft 14 px thick up to x = 36, then a head whose half-height falls from 19.6 to 0 at x =
    // 64, so the arrow points right.
    arrow.paint([](float x, float y) { return (x < 36 && y > 13 && y < 27) || (x >= 36 && std::fabs(y - 20) < (64 - x) * 0.7f); },
                solid(hex(0xD55E00)));
    // The last value sets rotate, which makes pack() turn this frame.
    frames.push_back({ARROW, arrow, true});
    for (int i = 0; i < ANIM_FRAMES; ++i) {
        Image im(48, 48);
        // Each frame moves the dot on by 60 degrees, starting at the right. Its orbit of 14 plus
        // its radius of 8 just reaches the disc's edge at 22.
        const float a = i * 2 * std::numbers::pi_v<float> / ANIM_FRAMES;
        im.paint([](float x, float y) { return std::hypot(x - 24, y - 24) < 22; }, solid(hex(0x304060, 0.35f)));
        im.paint([a](float x, float y) { return std::hypot(x - 24 - 14 * std::cos(a), y - 24 - 14 * std::sin(a)) < 8; },
                 solid(hex(0xCC79A7)));
        frames.push_back({"g_anim_" + std::to_string(i), im});
    }
    // Must come before sheetPlist(), which reads the positions set here.
    Image sheet = pack(frames, 512);
    if (!savePng(sheet, d + "g_sheet.png") ||
        !FileUtils::writeStringToFile(sheetPlist(frames, "g_sheet.png", sheet.w, sheet.h), d + "g_sheet.plist"))
        return false;

    std::vector<Frame> parts;
    // None of the parts is rotated, which is why the atlas text below can always say "rotate:
    // false".
    parts.push_back({"g_skel_body", panel(60, 90, 22, 4, hex(0x009E73), hex(0x0A3A2A))});
    parts.push_back({"g_skel_head", ball(48, hex(0xF0E442))});
    parts.push_back({"g_skel_arm", panel(60, 16, 7, 3, hex(0xD55E00), hex(0x4A2000))});
    Image page = pack(parts, 256);
    std::ostringstream atlas;
    atlas << "g_skel.png\nsize: " << page.w << "," << page.h << "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
    for (const Frame& p : parts)
        atlas << p.name << "\n  rotate: false\n  xy: " << p.x << ", " << p.y << "\n  size: " << p.image.w << ", "
              << p.image.h << "\n  orig: " << p.image.w << ", " << p.image.h << "\n  offset: 0, 0\n  index: -1\n";
    if (!savePng(page, d + "g_skel.png") || !FileUtils::writeStringToFile(atlas.str(), d + "g_skel.atlas") ||
        !FileUtils::writeStringToFile(kSkeletonJson, d + "g_skel.json"))
        return false;

    Image dot(32, 32);
    dot.paint([](float x, float y) { return std::hypot(x - 16, y - 16) < 15; },
              [](float x, float y) { const float k = 1 - std::hypot(x - 16, y - 16) / 15; return Rgba{1, 1, 1, k * k}; });
    // The particle files share this image. The first has a duration of -1 and adds its light; the
    // second emits for 0.3 seconds and blends normally. Both end at alpha 0, so the particles fade
    // out.
    return savePng(dot, d + "g_dot.png") &&
           FileUtils::writeStringToFile(particlePlist("g_dot.png", 80, -1, 1.0f, 110, hex(0xF0A030), hex(0xD55E00, 0), 26, 6, -120, true),
                                        d + "g_fx.plist") &&
           FileUtils::writeStringToFile(particlePlist("g_dot.png", 40, 0.3f, 0.6f, 200, hex(0x56B4E9), hex(0xFFFFFF, 0), 20, 4, 0, false),
                                        d + "g_burst.plist");
}

}  // namespace blib
