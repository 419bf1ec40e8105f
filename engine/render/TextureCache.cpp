/*
 * Loads image files once and shares the textures by key. A file is decoded on the spot, put behind
 * a texture that knows only its size so far, or queued for the worker, which posts the pixels to
 * the scheduler for deliver(). The mutex guards m_jobs and m_stop; m_textures and m_waiting have
 * no lock and belong to the main thread, so the worker handles just keys and bitmaps and leaves
 * making textures to deliver().
 */
#include "engine/render/TextureCache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/SdlTextures.h"

namespace blib {
namespace {
TextureCache* s_instance = nullptr;
}

TextureCache* TextureCache::getInstance() {
    if (!s_instance) s_instance = new TextureCache();
    return s_instance;
}

// Deliveries still queued in the scheduler look at s_instance when they run, so clearing it turns
// them into nothing.
void TextureCache::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

TextureCache::TextureCache() { IMG_Init(IMG_INIT_PNG); }

TextureCache::~TextureCache() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex so that the worker cannot test the flag, miss the wake-up and then
        // sleep for good.
        m_stop = true;
    }
    m_wake.notify_all();
    // Waits for the decode in progress. Keys still queued are abandoned and their callbacks do not
    // run.
    if (m_worker.joinable()) m_worker.join();
}

// Touches no member, so worker threads can run it beside the main thread. `bytes` has to outlive
// the load because SDL reads from it in place.
Bitmap TextureCache::decode(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) return {};
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) return {};
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    return sdl::takeSurface(rw ? IMG_Load_RW(rw, 1) : nullptr);
}

// A key already cached wins over the file search, so names given to addTexture() are found. A name
// that resolves to no file is its own key.
std::string TextureCache::keyFor(const std::string& nameOrKey) const {
    if (m_textures.count(nameOrKey)) return nameOrKey;
    std::string full = FileUtils::getInstance()->fullPathForFilename(nameOrKey);
    return full.empty() ? nameOrKey : full;
}

Texture2D* TextureCache::addImage(const std::string& name) {
    const std::string key = keyFor(name);
    if (auto it = m_textures.find(key); it != m_textures.end()) return it->second.get();
    // A file that is not a readable PNG gives null here and falls through to the full decode.
    // Failures are not cached, so the next call tries the file again.
    if (m_decodeOnFirstNeed)
        if (Texture2D* t = addImageDeferred(key, std::launch::deferred)) return t;
    Texture2D* t = Texture2D::createWithBitmap(decode(key), key);
    if (t) keep(key, t);
    return t;
}

namespace {
// Width and height from a PNG's IHDR chunk, which the format puts first.
bool pngSize(const std::string& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    unsigned char h[24];
    // The 24 bytes are the signature (8), the chunk's length (4), its type (4), then width at 16
    // and height at 20. A shorter file fails here.
    if (!in.read(reinterpret_cast<char*>(h), sizeof h)) return false;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(h, kSignature, 8) != 0 || std::memcmp(h + 12, "IHDR", 4) != 0) return false;
    // PNG stores numbers high byte first: 0, 0, 1, 44 reads as 256 + 44 = 300.
    auto be32 = [&](int at) {
        return (uint32_t{h[at]} << 24) | (uint32_t{h[at + 1]} << 16) | (uint32_t{h[at + 2]} << 8) | h[at + 3];
    };
    const uint32_t w = be32(16), ht = be32(20);
    // Sizes of zero or beyond 16384 are refused, which sends the file to the full decode.
    if (w == 0 || ht == 0 || w > 16384 || ht > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(ht);
    return true;
}
}  // namespace

Texture2D* TextureCache::addImageDecodingLater(const std::string& name, std::launch when) {
    const std::string key = keyFor(name);
    if (auto it = m_textures.find(key); it != m_textures.end()) return it->second.get();
    if (Texture2D* t = addImageDeferred(key, m_decodeOnFirstNeed ? std::launch::deferred : when)) return t;
    return addImage(name);
}

// Does nothing for a name not in the cache or a texture whose decode has begun.
void TextureCache::startDecoding(const std::string& name) {
    if (m_decodeOnFirstNeed) return;
    if (Texture2D* t = getTextureForKey(name)) t->startDecoding();
}

// Null when the file is no PNG whose size its header gives.
Texture2D* TextureCache::addImageDeferred(const std::string& key, std::launch when) {
    int w = 0, h = 0;
    if (!pngSize(key, w, h)) return nullptr;
    // The key is captured by value because the decode may run long after this call. A PNG with a
    // good header and a broken body stays cached with its size but no pixels.
    Texture2D* t = Texture2D::createDecodingLater(w, h, [key] { return decode(key); }, key, when);
    if (t) keep(key, t);
    return t;
}

void TextureCache::addImageAsync(const std::string& name, Callback callback) {
    const std::string key = keyFor(name);
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    if (auto it = m_textures.find(key); it != m_textures.end()) {
        // The captured reference keeps the texture alive until the callback, even if the cache
        // drops it in between.
        RefPtr<Texture2D> t = it->second;
        scheduler->performInMainThread([t, callback] {
            if (callback) callback(t.get());
        });
        return;
    }
    auto& waiting = m_waiting[key];
    waiting.push_back(std::move(callback));
    // Only the first request for a key starts a decode: three calls before delivery mean one
    // decode and three callbacks, in the order of the calls.
    if (waiting.size() > 1) return;  // already on its way
    if (Director::getInstance()->isHeadless()) {
        // Shared, so that copying the closure does not copy the pixels.
        auto pixels = std::make_shared<Bitmap>(decode(key));
        scheduler->performInMainThread([key, pixels] {
            if (s_instance) s_instance->deliver(key, std::move(*pixels));
        });
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(key);
        if (!m_worker.joinable()) m_worker = std::thread([this] { workerLoop(); });
    }
    m_wake.notify_one();
}

void TextureCache::workerLoop() {
    for (;;) {
        std::string key;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // Stopping is checked before the queue, so shutdown does not work through the
            // remaining jobs.
            if (m_stop) return;
            key = m_jobs.front();
            m_jobs.pop_front();
        }
        // Decoded outside the lock, so that addImageAsync() need not wait for it to queue another
        // key.
        auto pixels = std::make_shared<Bitmap>(decode(key));
        if (!Director::exists()) continue;
        Director::getInstance()->getScheduler()->performInMainThread([key, pixels] {
            if (s_instance) s_instance->deliver(key, std::move(*pixels));
        });
    }
}

void TextureCache::deliver(const std::string& key, Bitmap pixels) {
    RefPtr<Texture2D> t;
    // addImage() may have cached the same key while the worker was decoding. The cached texture
    // wins and the new pixels are dropped, so callers share one texture.
    if (auto it = m_textures.find(key); it != m_textures.end()) {
        t = it->second;
    } else if (Texture2D* made = Texture2D::createWithBitmap(std::move(pixels), key)) {
        t = made;
        keep(key, t.get());
    }
    // The list is taken out before any callback runs, because a callback may request the same key
    // again and must get a fresh entry. After a failed decode each one receives null.
    auto callbacks = std::move(m_waiting[key]);
    m_waiting.erase(key);
    for (auto& cb : callbacks)
        if (cb) cb(t.get());
}

// A file's pixels can always be read again, so the texture need not keep them beside the renderer's copy.
void TextureCache::keep(const std::string& key, Texture2D* texture) {
    texture->setReload([key] { return decode(key); });
    m_textures[key] = texture;
}

// Gives the texture no reload function, so unless it has one already its pixels stay in memory. An
// entry under the same key is replaced.
void TextureCache::addTexture(Texture2D* texture, const std::string& key) {
    if (texture) m_textures[key] = texture;
}

Texture2D* TextureCache::getTextureForKey(const std::string& nameOrKey) const {
    auto it = m_textures.find(keyFor(nameOrKey));
    return it == m_textures.end() ? nullptr : it->second.get();
}

void TextureCache::removeTexture(Texture2D* texture) {
    // Walks the whole map because one texture may be stored under several keys.
    for (auto it = m_textures.begin(); it != m_textures.end();)
        it = it->second.get() == texture ? m_textures.erase(it) : std::next(it);
}

void TextureCache::removeTextureForKey(const std::string& nameOrKey) { m_textures.erase(keyFor(nameOrKey)); }

void TextureCache::removeUnusedTextures() {
    // A count of 1 is the map's own reference.
    for (auto it = m_textures.begin(); it != m_textures.end();)
        it = it->second->getReferenceCount() == 1 ? m_textures.erase(it) : std::next(it);
}

void TextureCache::removeAllTextures() { m_textures.clear(); }

}  // namespace blib
