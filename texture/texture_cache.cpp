/*
 * Hands out textures by request, building one only when no equal request is stored or the caller
 * wants it uncached. The two vectors own the textures, while requests_ maps each stored request to
 * a plain pointer at one of them, so all three are emptied together.
 */
#include "texture/texture_cache.h"

#include <functional>
#include <optional>
#include <string>

TextureCache textureCache;

void TextureCache::release() {
    // Texture's destructor leaves the GL object alone, so each one is deleted here before the
    // vectors drop their textures.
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
    if (auto known = requests_.find(desc); known != requests_.end()) return known->second;
    textures_.push_back(std::make_unique<Texture>(desc));
    // The pointer stays valid as textures_ grows, because the vector moves only the unique_ptr and
    // not the Texture.
    requests_.emplace(desc, textures_.back().get());
    return textures_.back().get();
}

namespace {

void mix(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2); }

// A missing name hashes to a fixed value; should a real name share it, == still tells them apart.
std::size_t nameHash(const std::optional<std::string>& name) {
    return name ? std::hash<std::string>{}(*name) : 0x5bd1e995u;
}

}  // namespace

// The fields that tell requests apart in practice: file names, kinds and the alpha mode. The
// rest is left to ==, which keeps a float's +0 and -0 (equal there) out of the question.
std::size_t TextureCache::RequestHash::operator()(const TextureDesc& desc) const {
    std::size_t seed = nameHash(desc.fileName);
    mix(seed, nameHash(desc.maskFileName));
    for (const auto& face : desc.faceFileNames) mix(seed, nameHash(face));
    mix(seed, static_cast<std::size_t>(desc.kind));
    mix(seed, static_cast<std::size_t>(desc.fileKind));
    mix(seed, static_cast<std::size_t>(desc.alphaMode));
    return seed;
}

Texture* TextureCache::get(const char* fileName, int fileKind, bool uncached) {
    TextureDesc desc;
    if (fileName) desc.fileName = fileName;
    desc.fileKind = fileKind;
    return get(desc, uncached);
}
