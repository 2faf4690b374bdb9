#include "texture/texture_cache.h"

TextureCache textureCache;

void TextureCache::release() {
    for (auto& texture : textures_) texture->release();
    for (auto& texture : uncached_) texture->release();
    requests_.clear();
    textures_.clear();
    uncached_.clear();
}

Texture* TextureCache::get(const TextureDesc& desc, bool uncached) {
    if (uncached) {
        uncached_.push_back(std::make_unique<Texture>(desc));
        return uncached_.back().get();
    }
    for (std::size_t i = 0; i < requests_.size(); ++i)
        if (requests_[i] == desc) return textures_[i].get();
    auto texture = std::make_unique<Texture>(desc);
    requests_.push_back(desc);
    textures_.push_back(std::move(texture));
    return textures_.back().get();
}

Texture* TextureCache::get(const char* fileName, int fileKind, bool uncached) {
    TextureDesc desc;
    if (fileName) desc.fileName = fileName;
    desc.fileKind = fileKind;
    return get(desc, uncached);
}
