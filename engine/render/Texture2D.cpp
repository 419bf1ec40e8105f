#include "engine/render/Texture2D.h"

#include <SDL2/SDL.h>

#include <set>

namespace blib {
namespace {
// Textures that hold a renderer copy; a renderer being destroyed asks them to let go of it.
std::set<Texture2D*>& liveTextures() {
    static std::set<Texture2D*> live;
    return live;
}

uint64_t nextSerial() {
    static uint64_t serials = 0;
    return ++serials;
}

uint8_t luminance(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint8_t>((299 * r + 587 * g + 114 * b + 500) / 1000);
}

SDL_Texture* upload(SDL_Renderer* renderer, SDL_Surface* surface) {
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, surface);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}
}  // namespace

Texture2D* Texture2D::createWithSurface(SDL_Surface* surface, const std::string& key) {
    if (!surface) return nullptr;
    SDL_Surface* rgba = surface->format->format == SDL_PIXELFORMAT_RGBA32
                            ? surface
                            : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (rgba != surface) SDL_FreeSurface(surface);
    if (!rgba) return nullptr;
    auto* t = new Texture2D();
    t->m_serial = nextSerial();
    t->m_surface = rgba;
    t->m_width = rgba->w;
    t->m_height = rgba->h;
    t->m_key = key;
    t->autorelease();
    return t;
}

Texture2D* Texture2D::createDecodingLater(int width, int height, std::function<SDL_Surface*()> decode,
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

void Texture2D::waitForPixels() const {
    if (!m_decoding.valid()) return;
    SDL_Surface* s = m_decoding.get();
    if (s && s->format->format != SDL_PIXELFORMAT_RGBA32) {
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(s);
        s = rgba;
    }
    if (s && (s->w != m_width || s->h != m_height)) {
        SDL_FreeSurface(s);
        s = nullptr;
    }
    m_surface = s;
}

Texture2D* Texture2D::createSolid(int width, int height, Color4B c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
    return createWithSurface(s);
}

Texture2D::~Texture2D() {
    waitForPixels();
    dropGpu();
    if (m_surface) SDL_FreeSurface(m_surface);
}

Color4B Texture2D::pixelAt(int x, int y) const {
    waitForPixels();
    if (!m_surface || x < 0 || y < 0 || x >= m_width || y >= m_height) return {0, 0, 0, 0};
    const auto* p = static_cast<const uint8_t*>(m_surface->pixels) + y * m_surface->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

SDL_Texture* Texture2D::sdlTexture(SDL_Renderer* renderer, bool grey) {
    waitForPixels();
    if (!renderer || !m_surface) return nullptr;
    if (m_owner != renderer) {
        dropGpu();
        m_owner = renderer;
        liveTextures().insert(this);
    }
    if (!grey) {
        if (!m_gpu) m_gpu = upload(renderer, m_surface);
        return m_gpu;
    }
    if (!m_gpuGrey) {
        SDL_Surface* g = SDL_DuplicateSurface(m_surface);
        if (!g) return nullptr;
        for (int y = 0; y < g->h; ++y) {
            auto* row = static_cast<uint8_t*>(g->pixels) + y * g->pitch;
            for (int x = 0; x < g->w; ++x) {
                uint8_t* p = row + x * 4;
                p[0] = p[1] = p[2] = luminance(p[0], p[1], p[2]);
            }
        }
        m_gpuGrey = upload(renderer, g);
        SDL_FreeSurface(g);
    }
    return m_gpuGrey;
}

void Texture2D::dropGpu() {
    if (m_gpu) SDL_DestroyTexture(m_gpu);
    if (m_gpuGrey) SDL_DestroyTexture(m_gpuGrey);
    m_gpu = m_gpuGrey = nullptr;
    m_owner = nullptr;
    liveTextures().erase(this);
}

void Texture2D::forgetRenderer(SDL_Renderer* renderer) {
    std::set<Texture2D*> copy = liveTextures();
    for (Texture2D* t : copy)
        if (t->m_owner == renderer) t->dropGpu();
}

}  // namespace blib
