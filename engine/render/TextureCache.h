#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/RefPtr.h"
#include "engine/render/Texture2D.h"

namespace blib {

// Loaded images by file (the full path found through the search paths) or by a key of the caller's.
// Async loads decode on a worker thread and deliver on the main thread through the scheduler; headless
// runs decode at once and deliver at the start of the next frame, so that they repeat exactly.
class TextureCache final {
public:
    using Callback = std::function<void(Texture2D*)>;

    static TextureCache* getInstance();
    static void destroyInstance();

    // Loads now (or returns the cached texture); null when the file is missing or not an image.
    Texture2D* addImage(const std::string& name);
    // A PNG whose size is read from its header now and whose pixels are decoded on another thread: the
    // texture is in the cache at once (frames can be cut from it), and whatever needs its pixels first
    // waits for them. Falls back to addImage() when the header cannot be read. With std::launch::deferred
    // the decode waits for startDecoding() or the first need, whichever comes first.
    Texture2D* addImageDecodingLater(const std::string& name, std::launch when = std::launch::async);
    // Starts the decode of a texture added with std::launch::deferred on a worker thread (not in a
    // process that decodes only on first need).
    void startDecoding(const std::string& name);
    // `callback` gets the texture (null on failure) on the main thread, never inside this call.
    void addImageAsync(const std::string& name, Callback callback);
    // Caches a texture made in memory under `key`.
    void addTexture(Texture2D* texture, const std::string& key);
    Texture2D* getTextureForKey(const std::string& nameOrKey) const;
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& nameOrKey);
    // Drops textures nothing else holds.
    void removeUnusedTextures();
    void removeAllTextures();
    size_t size() const { return m_textures.size(); }

    // A process that never draws (the bot simulator) has no use for pixels: with this on, addImage()
    // reads a PNG's size from its header and decodes the pixels only when something asks for them.
    void setDecodeOnFirstNeed(bool on) { m_decodeOnFirstNeed = on; }

    // Decodes a file (any thread): its pixels, empty when it is missing or not an image.
    static Bitmap decode(const std::string& fullPath);

private:
    TextureCache();
    ~TextureCache();
    std::string keyFor(const std::string& nameOrKey) const;
    void workerLoop();
    void deliver(const std::string& key, Bitmap pixels);
    void keep(const std::string& key, Texture2D* texture);

    Texture2D* addImageDeferred(const std::string& key, std::launch when);

    std::map<std::string, RefPtr<Texture2D>> m_textures;
    bool m_decodeOnFirstNeed = false;
    std::map<std::string, std::vector<Callback>> m_waiting;  // by key, while a decode is in flight

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_jobs;
    bool m_stop = false;
    std::thread m_worker;
};

}  // namespace blib
