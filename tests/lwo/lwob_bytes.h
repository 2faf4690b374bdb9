#pragma once
// Builds LightWave object bytes by hand for tests, seeds and benchmarks: big-endian numbers,
// LightWave strings, chunks and SURF sub-chunks, so every fixture says exactly what the
// file holds.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

class LwobBytes {
public:
    LwobBytes& u8(std::uint8_t v) {
        bytes_.push_back(static_cast<char>(v));
        return *this;
    }
    LwobBytes& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v >> 8)).u8(static_cast<std::uint8_t>(v)); }
    LwobBytes& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
    LwobBytes& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v >> 16)).u16(static_cast<std::uint16_t>(v)); }
    LwobBytes& f32(float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return u32(bits);
    }
    LwobBytes& tag(const char* t) {
        bytes_.append(t, 4);
        return *this;
    }
    // A LightWave string: the text, a zero, and a pad byte when that makes an odd length.
    LwobBytes& lwString(const std::string& s) {
        bytes_.append(s);
        bytes_.push_back('\0');
        if ((s.size() + 1) % 2) bytes_.push_back('\0');
        return *this;
    }
    LwobBytes& raw(const std::string& b) {
        bytes_.append(b);
        return *this;
    }
    // A chunk with a 32-bit size, or a SURF sub-chunk with a 16-bit size.
    LwobBytes& chunk(const char* t, const LwobBytes& body) { return tag(t).u32(static_cast<std::uint32_t>(body.size())).raw(body.str()); }
    LwobBytes& sub(const char* t, const LwobBytes& body) { return tag(t).u16(static_cast<std::uint16_t>(body.size())).raw(body.str()); }

    std::size_t size() const { return bytes_.size(); }
    const std::string& str() const { return bytes_; }

private:
    std::string bytes_;
};

inline LwobBytes lwString(const std::string& s) { return LwobBytes().lwString(s); }
inline LwobBytes u16Body(std::uint16_t v) { return LwobBytes().u16(v); }
inline LwobBytes f32Body(float v) { return LwobBytes().f32(v); }
inline LwobBytes vec3Body(float x, float y, float z) { return LwobBytes().f32(x).f32(y).f32(z); }

inline LwobBytes pointsChunkBody(std::initializer_list<std::initializer_list<float>> points) {
    LwobBytes b;
    for (auto p : points)
        for (float v : p) b.f32(v);
    return b;
}

inline LwobBytes namesBody(std::initializer_list<const char*> names) {
    LwobBytes b;
    for (const char* n : names) b.lwString(n);
    return b;
}

// One polygon record: vertex count, indices, surface number.
inline LwobBytes& polygon(LwobBytes& b, std::initializer_list<std::uint16_t> indices, std::int16_t surface) {
    b.u16(static_cast<std::uint16_t>(indices.size()));
    for (std::uint16_t i : indices) b.u16(i);
    return b.i16(surface);
}

// FORM size S LWOB and the chunks.
inline std::string lwobFile(const LwobBytes& chunks) {
    LwobBytes f;
    f.tag("FORM").u32(static_cast<std::uint32_t>(4 + chunks.size())).tag("LWOB").raw(chunks.str());
    return f.str();
}
