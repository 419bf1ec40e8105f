#pragma once
#include <cstdint>
#include <functional>
#include <future>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace blib {

// An image in memory (straight-alpha RGBA, kept for the texture's life) and, once something draws it, its
// copy on the renderer. Keeping the pixels lets headless runs without a renderer still know every size,
// lets a renderer be replaced, and gives the grey twin without reading anything back.
class Texture2D final : public Ref {
public:
    // Takes ownership of `surface` (any format; converted to RGBA32). Null when the surface is null.
    static Texture2D* createWithSurface(SDL_Surface* surface, const std::string& key = "");
    // A texture whose pixels `decode` makes on another thread, of the size given now; whatever needs the
    // pixels waits for them there. Pixels of another size, or none, leave the texture empty. With
    // std::launch::deferred no thread is started: the first need decodes on its own thread.
    static Texture2D* createDecodingLater(int width, int height, std::function<SDL_Surface*()> decode,
                                          const std::string& key = "", std::launch when = std::launch::async);
    // A solid-colour texture, for tests and plain shapes.
    static Texture2D* createSolid(int width, int height, Color4B color);

    int getPixelsWide() const { return m_width; }
    int getPixelsHigh() const { return m_height; }
    Size getContentSize() const { return Size(static_cast<float>(m_width), static_cast<float>(m_height)); }
    const std::string& getKey() const { return m_key; }
    // Unique over the process's life (an address may be reused by a later texture; this never is).
    uint64_t serial() const { return m_serial; }
    // RGBA32 pixels, `width * 4` bytes per row, top row first.
    const SDL_Surface* getSurface() const {
        waitForPixels();
        return m_surface;
    }
    Color4B pixelAt(int x, int y) const;

    // The renderer's copy (made on first use); `grey` gives the luminance twin.
    SDL_Texture* sdlTexture(SDL_Renderer* renderer, bool grey);
    // Drops every renderer copy made for `renderer` (it is going away).
    static void forgetRenderer(SDL_Renderer* renderer);

private:
    Texture2D() = default;
    ~Texture2D() override;
    void dropGpu();
    void waitForPixels() const;

    mutable SDL_Surface* m_surface = nullptr;
    mutable std::future<SDL_Surface*> m_decoding;  // valid until the pixels are taken
    int m_width = 0, m_height = 0;
    std::string m_key;
    uint64_t m_serial = 0;
    SDL_Renderer* m_owner = nullptr;
    SDL_Texture* m_gpu = nullptr;
    SDL_Texture* m_gpuGrey = nullptr;
};

}  // namespace blib
