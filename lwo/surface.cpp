/*
 * Maps texture channels to their flag bits, with 0 for a channel out of range, counts surfaces as
 * they are constructed, and appends deformers at the tail so that they run in the order attached.
 */
#include "lwo/surface.h"

#include "lwo/morph_node.h"

std::uint32_t channelFlag(int channel) {
    static const std::uint32_t flags[textureChannelCount] = {HasColorMap,     HasSpecularMap,     HasLuminosityMap,
                                                             HasDiffuseMap,   HasBumpMap,         HasReflectionImage,
                                                             HasReflectionMap, HasTransparencyMap};
    return channel >= 0 && channel < textureChannelCount ? flags[channel] : 0;
}

std::size_t surfacesMade = 0;

Surface::Surface() { ++surfacesMade; }

// Defined here, where Deformer is a complete type, because the owning unique_ptr must be able to
// delete it.
Surface::~Surface() = default;

void Surface::appendDeformer(std::unique_ptr<Deformer> node) {
    std::unique_ptr<Deformer>* slot = &deformers;
    while (*slot) slot = &(*slot)->next;
    *slot = std::move(node);
}
