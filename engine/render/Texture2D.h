#pragma once
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

namespace blib {

// How pixels lie in memory. One layout is all that decoders, fonts and the renderer need.
enum class PixelFormat {
    RGBA8888,  // bytes r, g, b, a in that order, straight (not premultiplied) alpha
};

inline constexpr int bytesPerPixel(PixelFormat) { return 4; }

// Pixels in memory: `width * bytesPerPixel(format)` bytes per row, top row first.
struct Bitmap {
    int width = 0, height = 0;
    PixelFormat format = PixelFormat::RGBA8888;
    std::vector<uint8_t> data;

    // width x height pixels of `fill`.
    static Bitmap filled(int width, int height, Color4B fill);
    bool valid() const {
        return width > 0 && height > 0 &&
               data.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel(format);
    }
    uint8_t* pixel(int x, int y) { return data.data() + (static_cast<size_t>(y) * width + x) * bytesPerPixel(format); }
};

// An image in memory (kept for the texture's life) and, once something draws it, the renderer's copy
// behind an opaque handle. Keeping the pixels lets headless runs without a renderer still know every size,
// lets a renderer be replaced, and gives the grey twin without reading anything back.
class Texture2D final : public Ref {
public:
    // Null when the bitmap is not valid.
    static Texture2D* createWithBitmap(Bitmap bitmap, const std::string& key = "");
    // A texture whose pixels `decode` makes on another thread, of the size given now; whatever needs the
    // pixels waits for them there. Pixels of another size, or none, leave the texture empty. With
    // std::launch::deferred no thread is started: the first need decodes on its own thread.
    static Texture2D* createDecodingLater(int width, int height, std::function<Bitmap()> decode,
                                          const std::string& key = "", std::launch when = std::launch::async);
    // A texture made with std::launch::deferred starts its decode on a worker thread now; nothing when
    // its pixels are there or on their way already.
    void startDecoding();
    // A solid-colour texture, for tests and plain shapes.
    static Texture2D* createSolid(int width, int height, Color4B color);

    int getPixelsWide() const { return m_width; }
    int getPixelsHigh() const { return m_height; }
    Size getContentSize() const { return Size(static_cast<float>(m_width), static_cast<float>(m_height)); }
    PixelFormat getPixelFormat() const { return PixelFormat::RGBA8888; }
    const std::string& getKey() const { return m_key; }
    // Unique over the process's life (an address may be reused by a later texture; this never is).
    uint64_t serial() const { return m_serial; }
    // The pixels, waiting for a decode still running (or reading them again, see setReload); null when
    // there are none.
    const Bitmap* getBitmap() const;
    Color4B pixelAt(int x, int y) const;

    // A texture that can make its pixels again (a file's: decode it again) lets them go once the renderer
    // has held its copy for kPixelsKeptSeconds, so that a picture is not in memory twice. Whatever needs
    // them after that (the grey twin, pixelAt, another renderer) gets them from `reload`; the delay lets
    // a screen's first frames make their grey twins from the pixels still there.
    void setReload(std::function<Bitmap()> reload) { m_reload = std::move(reload); }
    static constexpr double kPixelsKeptSeconds = 2.0;
    // Whether the pixels are in memory now (false while let go, or while a decode still runs).
    bool holdsPixels() const { return m_pixels.valid(); }

    // The renderer's copy: what it holds only the renderer knows (engine/render/SdlTextures.h).
    struct GpuCopy;

private:
    friend struct GpuAccess;
    Texture2D() = default;
    ~Texture2D() override;
    void waitForPixels() const;

    mutable Bitmap m_pixels;
    mutable std::future<Bitmap> m_decoding;  // valid until the pixels are taken
    std::function<Bitmap()> m_reload;
    mutable bool m_letGo = false;  // the pixels went after an upload; m_reload brings them back
    double m_uploadedAt = 0;
    int m_width = 0, m_height = 0;
    std::string m_key;
    uint64_t m_serial = 0;
    GpuCopy* m_gpu = nullptr;
};

}  // namespace blib
