/*
 * Turns pixels in memory into SDL textures when something draws them. A draw enters through
 * textureFor() and GpuAccess::get(), which returns a ready copy or takes the pixels from
 * getBitmap(); that call waits for a decode or runs the reload function first. Textures with a
 * renderer copy sit in one shared set, which the sweep walks to free pixels and forgetRenderer()
 * walks to drop copies. The set has no lock, so drawing and destroying textures belong on one
 * thread, and forgetRenderer() must run before its renderer is destroyed.
 */
#include "engine/render/Texture2D.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstring>
#include <set>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/platform/Clock.h"

#include "engine/render/SdlTextures.h"

namespace blib {

// An SDL texture works only with the renderer that made it, hence `owner`. Each of the two copies
// stays null until a draw asks for that form.
struct Texture2D::GpuCopy {
    SDL_Renderer* owner = nullptr;
    SDL_Texture* colour = nullptr;
    SDL_Texture* grey = nullptr;
    ~GpuCopy() {
        if (colour) SDL_DestroyTexture(colour);
        if (grey) SDL_DestroyTexture(grey);
    }
};

namespace {
// Textures that hold a renderer copy; a renderer being destroyed asks them to let go of it.
std::set<Texture2D*>& liveTextures() {
    static std::set<Texture2D*> live;
    return live;
}

uint64_t nextSerial() {
    // Counting up before returning makes the first serial 1, so 0 stays the mark of a texture not
    // yet numbered.
    static uint64_t serials = 0;
    return ++serials;
}

// The weights add up to 1000 and the 500 rounds to nearest: pure red gives (76245 + 500) / 1000 =
// 76, and white gives exactly 255, so the result fits a byte.
uint8_t luminance(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

SDL_Texture* upload(SDL_Renderer* renderer, const Bitmap& pixels) {
    // The surface borrows the bitmap's memory. SDL copies it into the texture, so both the surface
    // and the bitmap may go afterwards.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels.data.data()), pixels.width,
                                                        pixels.height, 32, pixels.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, s);
    SDL_FreeSurface(s);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}
}  // namespace

// What the SDL side may touch of a texture.
struct GpuAccess {
    // Lets go of the pixels of textures whose renderer copy has been there long enough; at most once a
    // second, from the draws.
    static void letGoOfUploadedPixels(double now) {
        static double lastSweep = 0;
        // A clock reading earlier than the last sweep lets the sweep run, or it would stall until
        // the clock caught up.
        if (now - lastSweep < 1.0 && now >= lastSweep) return;
        lastSweep = now;
        bool freed = false;
        for (Texture2D* t : liveTextures()) {
            // Without a reload function the pixels could not come back, and without a colour copy
            // the next plain draw would need them at once.
            if (!t->m_reload || !t->m_pixels.valid() || !t->m_gpu || !t->m_gpu->colour) continue;
            // Pixels uploaded at 10.0 survive a sweep at 11.5 and go in one at 12.5. A later grey
            // upload restarts the wait.
            if (now - t->m_uploadedAt < Texture2D::kPixelsKeptSeconds) continue;
            t->m_pixels = Bitmap();
            t->m_letGo = true;
            freed = true;
        }
#if defined(__GLIBC__)
        // Pictures are large and freed in the middle of the heap, where glibc keeps the pages otherwise.
        if (freed) malloc_trim(0);
#else
        (void)freed;
#endif
    }
    // Also works for a texture that was never drawn: deleting null and erasing an absent entry do
    // nothing.
    static void drop(Texture2D& t) {
        delete t.m_gpu;
        t.m_gpu = nullptr;
        liveTextures().erase(&t);
    }
    static SDL_Texture* get(Texture2D& t, SDL_Renderer* renderer, bool grey) {
        const double now = Clock::uptime();
        // The sweep may empty this very texture's pixels, so it has to come before getBitmap()
        // hands out a pointer to them.
        letGoOfUploadedPixels(now);
        if (!renderer) return nullptr;
        if (t.m_gpu && t.m_gpu->owner == renderer) {
            SDL_Texture* made = grey ? t.m_gpu->grey : t.m_gpu->colour;
            if (made) return made;
        }
        const Bitmap* pixels = t.getBitmap();
        if (!pixels) return nullptr;
        t.m_uploadedAt = now;
        // The old renderer's copy goes only once pixels for a new one are at hand; a texture
        // without pixels returns above and keeps it.
        if (t.m_gpu && t.m_gpu->owner != renderer) drop(t);
        if (!t.m_gpu) {
            t.m_gpu = new Texture2D::GpuCopy{renderer};
            liveTextures().insert(&t);
        }
        Texture2D::GpuCopy& gpu = *t.m_gpu;
        if (!grey) {
            // A failed upload leaves the slot null, so the next draw tries again.
            if (!gpu.colour) gpu.colour = upload(renderer, *pixels);
            return gpu.colour;
        }
        if (!gpu.grey) {
            // Greying works on a copy because m_pixels must stay coloured for pixelAt() and later
            // uploads. Alpha is left as it was.
            Bitmap g = *pixels;
            for (size_t i = 0; i + 3 < g.data.size(); i += 4) {
                uint8_t* p = &g.data[i];
                p[0] = p[1] = p[2] = luminance(p[0], p[1], p[2]);
            }
            gpu.grey = upload(renderer, g);
        }
        return gpu.grey;
    }
    static bool heldFor(const Texture2D& t, SDL_Renderer* renderer) { return t.m_gpu && t.m_gpu->owner == renderer; }
};

// A width or height of zero or less gives an empty bitmap, which valid() rejects, so createSolid()
// then returns null.
Bitmap Bitmap::filled(int width, int height, Color4B fill) {
    Bitmap b;
    if (width <= 0 || height <= 0) return b;
    b.width = width;
    b.height = height;
    b.data.resize(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < b.data.size(); i += 4) {
        b.data[i] = fill.r;
        b.data[i + 1] = fill.g;
        b.data[i + 2] = fill.b;
        b.data[i + 3] = fill.a;
    }
    return b;
}

Texture2D* Texture2D::createWithBitmap(Bitmap bitmap, const std::string& key) {
    if (!bitmap.valid()) return nullptr;
    auto* t = new Texture2D();
    t->m_serial = nextSerial();
    t->m_width = bitmap.width;
    t->m_height = bitmap.height;
    t->m_pixels = std::move(bitmap);
    t->m_key = key;
    t->autorelease();
    return t;
}

// The size is fixed here, before any pixel exists, so a failed decode shows up only later, as a
// null from getBitmap().
Texture2D* Texture2D::createDecodingLater(int width, int height, std::function<Bitmap()> decode,
                                          const std::string& key, std::launch when) {
    if (width <= 0 || height <= 0 || !decode) return nullptr;
    auto* t = new Texture2D();
    t->m_serial = nextSerial();
    t->m_width = width;
    t->m_height = height;
    t->m_key = key;
    t->m_decoding = std::async(when, std::move(decode));
    t->autorelease();
    return t;
}

const Bitmap* Texture2D::getBitmap() const {
    waitForPixels();
    if (m_letGo && m_reload) {
        // Cleared before the reload, so a file that has vanished or changed size is tried once and
        // not on each call.
        m_letGo = false;
        Bitmap b = m_reload();
        if (b.valid() && b.width == m_width && b.height == m_height) m_pixels = std::move(b);
    }
    return m_pixels.valid() ? &m_pixels : nullptr;
}

void Texture2D::waitForPixels() const {
    if (!m_decoding.valid()) return;
    // get() leaves the future invalid, so the pixels are taken once. A deferred decode runs right
    // here, on the calling thread.
    Bitmap b = m_decoding.get();
    if (b.valid() && b.width == m_width && b.height == m_height) m_pixels = std::move(b);
}

void Texture2D::startDecoding() {
    // Waiting zero seconds reports the state without starting anything. A decode that is running
    // or finished answers differently from a deferred one and is left alone.
    if (!m_decoding.valid() || m_decoding.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) return;
    // A deferred future runs its decode in whichever thread asks for it first: here, a worker's.
    m_decoding = std::async(std::launch::async, [later = std::move(m_decoding)]() mutable { return later.get(); });
}

Texture2D* Texture2D::createSolid(int width, int height, Color4B c) {
    return createWithBitmap(Bitmap::filled(width, height, c));
}

Texture2D::~Texture2D() {
    waitForPixels();
    // Takes the texture out of the shared set, where the next sweep would otherwise follow a
    // dangling pointer.
    GpuAccess::drop(*this);
}

Color4B Texture2D::pixelAt(int x, int y) const {
    const Bitmap* b = getBitmap();
    if (!b || x < 0 || y < 0 || x >= m_width || y >= m_height) return {0, 0, 0, 0};
    // Four bytes a pixel, row by row: in a texture 100 wide, (3, 2) starts at byte (2 * 100 + 3) *
    // 4 = 812.
    const uint8_t* p = b->data.data() + (static_cast<size_t>(y) * m_width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

namespace sdl {
// Takes over the surface and frees it on each path, so the caller must not use it again. Null
// gives an empty bitmap.
Bitmap takeSurface(SDL_Surface* surface) {
    Bitmap b;
    if (!surface) return b;
    SDL_Surface* rgba = surface->format->format == SDL_PIXELFORMAT_RGBA32
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (rgba != surface) SDL_FreeSurface(surface);
    if (!rgba) return b;
    if (rgba->w > 0 && rgba->h > 0) {
        b.width = rgba->w;
        b.height = rgba->h;
        b.data.resize(static_cast<size_t>(b.width) * b.height * 4);
        const size_t row = static_cast<size_t>(b.width) * 4;
        // Copied row by row because SDL may pad rows, making the pitch larger than width * 4,
        // while Bitmap has no padding.
        for (int y = 0; y < b.height; ++y)
            std::memcpy(b.data.data() + y * row, static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch, row);
    }
    SDL_FreeSurface(rgba);
    return b;
}

SDL_Texture* textureFor(Texture2D& texture, SDL_Renderer* renderer, bool grey) {
    return GpuAccess::get(texture, renderer, grey);
}

void forgetRenderer(SDL_Renderer* renderer) {
    // drop() erases from the live set, which would break a loop running over the set itself.
    std::set<Texture2D*> copy = liveTextures();
    for (Texture2D* t : copy)
        if (GpuAccess::heldFor(*t, renderer)) GpuAccess::drop(*t);
}
}  // namespace sdl

}  // namespace blib
