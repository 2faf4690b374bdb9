/*
 * Serialises an object model into a big-endian IFF file: one FORM chunk enclosing points, surface
 * names, polygons, extra chunks and finally the surface materials. Beginning a chunk returns a
 * position that the matching end call needs, so nested chunks are closed innermost first. Polygons
 * refer to points by index and to surfaces by 1-based number; both are checked during writing, and
 * a bad reference throws, which discards the unfinished buffer. countPolygons walks the same model
 * without writing anything.
 */
#include "tools/content/lwob_writer.h"

#include <set>
#include <stdexcept>

const char* lwChannelTag(LwChannel channel) {
    switch (channel) {
    case LwChannel::Color: return "CTEX";
    case LwChannel::Diffuse: return "DTEX";
    case LwChannel::Specular: return "STEX";
    case LwChannel::Luminosity: return "LTEX";
    case LwChannel::Bump: return "BTEX";
    case LwChannel::Reflection: return "RTEX";
    case LwChannel::Transparency: return "TTEX";
    }
    return "CTEX";
}

std::uint16_t LwObject::addPoint(Float3 p) {
    // The last index handed out is 65534; with 65535 points stored, the next call throws.
    if (points.size() >= 0xFFFF) throw std::length_error("LWOB point indices are 16-bit");
    points.push_back(p);
    return static_cast<std::uint16_t>(points.size() - 1);
}

namespace {

// Writes the point count, the point indices and the surface number, then any detail polygons by
// calling itself once more. isDetail stops the nesting at that one level.
void writePolygon(ByteBuffer& out, const LwPolygon& polygon, std::size_t pointCount, std::size_t surfaceCount,
                  bool isDetail) {
    if (polygon.points.empty() || polygon.points.size() > 1023) throw std::logic_error("bad LWOB polygon size");
    // Zero is refused as well, because the sign of the surface number carries meaning below and
    // zero has none.
    if (polygon.surface < 1 || static_cast<std::size_t>(polygon.surface) > surfaceCount)
        throw std::logic_error("LWOB polygon names a missing surface");
    if (isDetail && !polygon.details.empty()) throw std::logic_error("detail polygons do not nest");
    out.u16be(static_cast<std::uint16_t>(polygon.points.size()));
    for (std::uint16_t index : polygon.points) {
        if (index >= pointCount) throw std::logic_error("LWOB polygon names a missing point");
        out.u16be(index);
    }
    if (polygon.details.empty()) {
        out.i16be(static_cast<std::int16_t>(polygon.surface));
        return;
    }
    // A negative surface number tells the reader that a detail count and the detail polygons
    // follow: surface 3 with two details is written as -3, 2 and then both polygons. Without
    // details the number stays positive and the record ends there.
    out.i16be(static_cast<std::int16_t>(-polygon.surface));
    out.u16be(static_cast<std::uint16_t>(polygon.details.size()));
    for (const LwPolygon& detail : polygon.details) writePolygon(out, detail, pointCount, surfaceCount, true);
}

void floats3(ByteBuffer& out, const char* tag, const Float3& v) {
    std::size_t at = out.beginChunk16(tag);
    for (float f : v) out.f32be(f);
    out.endChunk16(at);
}

void float1(ByteBuffer& out, const char* tag, float v) {
    std::size_t at = out.beginChunk16(tag);
    out.f32be(v);
    out.endChunk16(at);
}

void short1(ByteBuffer& out, const char* tag, std::uint16_t v) {
    std::size_t at = out.beginChunk16(tag);
    out.u16be(v);
    out.endChunk16(at);
}

void string1(ByteBuffer& out, const char* tag, const std::string& text) {
    std::size_t at = out.beginChunk16(tag);
    out.lwString(text);
    out.endChunk16(at);
}

// Fixed point with 256 as 100 percent, rounded to nearest: 1.0 gives 256 and 0.3 gives 77. The
// result is unsigned, so v must not be negative.
std::uint16_t percent(float v) { return static_cast<std::uint16_t>(v * 256.0f + 0.5f); }

void writeSurface(ByteBuffer& out, const LwSurface& s) {
    std::size_t chunk = out.beginChunk32("SURF");
    out.lwString(s.name);
    std::size_t at = out.beginChunk16("COLR");
    out.u8(s.color[0]);
    out.u8(s.color[1]);
    out.u8(s.color[2]);
    // COLR holds four bytes; the one after the three colour components is zero.
    out.u8(0);
    out.endChunk16(at);
    short1(out, "FLAG", s.flags);
    // LightWave 5 writes each material value twice: a fixed-point percentage for older
    // readers (LUMI, DIFF ...) followed by the float form.
    if (s.luminosity) short1(out, "LUMI", percent(*s.luminosity));
    if (s.diffuse) short1(out, "DIFF", percent(*s.diffuse));
    if (s.specular) short1(out, "SPEC", percent(*s.specular));
    if (s.reflection) short1(out, "REFL", percent(*s.reflection));
    if (s.transparency) short1(out, "TRAN", percent(*s.transparency));
    if (s.luminosity) float1(out, "VLUM", *s.luminosity);
    if (s.diffuse) float1(out, "VDIF", *s.diffuse);
    if (s.specular) float1(out, "VSPC", *s.specular);
    if (s.reflection) float1(out, "VRFL", *s.reflection);
    if (s.transparency) float1(out, "VTRN", *s.transparency);
    // Optional values that are not set produce no sub-chunk at all, which differs from writing a
    // zero.
    if (s.glossiness) short1(out, "GLOS", *s.glossiness);
    if (!s.reflectionImage.empty()) string1(out, "RIMG", s.reflectionImage);
    if (s.smoothingAngle) float1(out, "SMAN", *s.smoothingAngle);
    for (const LwTextureLayer& layer : s.layers) {
        // The channel tag opens a layer, and the sub-chunks after it belong to that layer until
        // the next channel tag. It must therefore come before TIMG, TFLG and the rest.
        string1(out, lwChannelTag(layer.channel), layer.projection);
        if (!layer.image.empty()) string1(out, "TIMG", layer.image);
        // The projection axis and the other flags share one 16-bit word, so extraFlags should
        // leave the two low axis bits alone.
        short1(out, "TFLG", static_cast<std::uint16_t>(layer.axis | layer.extraFlags));
        floats3(out, "TSIZ", layer.size);
        floats3(out, "TCTR", layer.center);
        if (layer.falloff) floats3(out, "TFAL", *layer.falloff);
        if (layer.velocity) floats3(out, "TVEL", *layer.velocity);
        if (layer.wrapModes) {
            std::size_t w = out.beginChunk16("TWRP");
            out.u16be((*layer.wrapModes)[0]);
            out.u16be((*layer.wrapModes)[1]);
            out.endChunk16(w);
        }
        if (layer.wrapWidth) float1(out, "TFP0", *layer.wrapWidth);
        if (layer.wrapHeight) float1(out, "TFP1", *layer.wrapHeight);
    }
    out.endChunk32(chunk);
}

}  // namespace

Bytes writeLwob(const LwObject& object) {
    if (object.surfaces.empty()) throw std::logic_error("an LWOB object needs a surface");
    ByteBuffer out;
    std::size_t form = out.beginChunk32("FORM");
    out.tag("LWOB");

    std::size_t at = out.beginChunk32("PNTS");
    for (const Float3& p : object.points)
        for (float f : p) out.f32be(f);
    out.endChunk32(at);

    at = out.beginChunk32("SRFS");
    // The order of names here defines the numbers polygons use: the first name is surface 1.
    for (const LwSurface& s : object.surfaces) out.lwString(s.name);
    out.endChunk32(at);

    at = out.beginChunk32("POLS");
    for (const LwPolygon& polygon : object.polygons)
        writePolygon(out, polygon, object.points.size(), object.surfaces.size(), false);
    out.endChunk32(at);

    for (const auto& [tag, body] : object.extraChunks) {
        at = out.beginChunk32(tag);
        out.raw(body.data(), body.size());
        out.endChunk32(at);
    }
    // A SURF chunk begins with the surface's name rather than its number, and that name ties it to
    // its entry in SRFS.
    for (const LwSurface& s : object.surfaces) writeSurface(out, s);
    // FORM is closed last so that its size covers all the chunks written above.
    out.endChunk32(form);
    return out.take();
}

// Two-point polygons count neither as faces nor as particles, and their surface is not marked as
// used, though writeLwob accepts them.
LwCounts countPolygons(const LwObject& object) {
    LwCounts counts;
    std::set<int> used;
    for (const LwPolygon& p : object.polygons) {
        if (p.points.size() >= 3) {
            ++counts.faces;
            // A fan from one corner splits n points into n - 2 triangles, so a five-point face
            // adds 3.
            counts.triangles += static_cast<int>(p.points.size()) - 2;
            used.insert(p.surface);
        } else if (p.points.size() == 1) {
            ++counts.particles;
            used.insert(p.surface);
        }
        // Details are added for polygons of any size, but the surfaces they name do not enter the
        // used set.
        counts.details += static_cast<int>(p.details.size());
    }
    counts.surfacesUsed = static_cast<int>(used.size());
    return counts;
}
