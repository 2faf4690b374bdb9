#pragma once
// The process-wide texture cache: every texture of the production is asked for here, and
// equal requests get the same Texture, so a shared picture is decoded and uploaded once.
// Textures live until release(); callers keep plain pointers and never free them.

#include "texture/texture.h"
#include "texture/texture_desc.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

class TextureCache {
public:
    TextureCache() = default;
    // Frees only memory: the cache is a global that outlives the GL context, so its GL
    // objects must already be gone through release().
    ~TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // uncached false: the Texture of the stored request equal to desc, else a new one,
    // stored with a copy of desc. uncached true: always a new Texture, kept without a key.
    // Never null, even when the picture could not be loaded (its glName is then 0).
    Texture* get(const TextureDesc& desc, bool uncached = false);
    // A default request for one picture file.
    Texture* get(const char* fileName, int fileKind = TextureDesc::ByExtension, bool uncached = false);

    // Deletes the GL object of every texture it built, cached and uncached, and forgets them
    // all (pointers handed out before dangle). Called while the context is still current,
    // before the window closes; the cache can be filled again afterwards.
    void release();

    int cachedCount() const { return static_cast<int>(textures_.size()); }
    int uncachedCount() const { return static_cast<int>(uncached_.size()); }

private:
    // Agrees with TextureDesc's ==: equal requests hash alike.
    struct RequestHash {
        std::size_t operator()(const TextureDesc& desc) const;
    };
    // Requests are found by hash, so a production that asks for many distinct pictures does
    // not compare each new request with all before it. Nothing is evicted before exit; the
    // textures are kept in the order first asked for.
    std::unordered_map<TextureDesc, Texture*, RequestHash> requests_;
    std::vector<std::unique_ptr<Texture>> textures_;
    std::vector<std::unique_ptr<Texture>> uncached_;
};

extern TextureCache textureCache;
