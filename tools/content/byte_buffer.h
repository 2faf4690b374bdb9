#pragma once
// A growing byte buffer with the big-endian writes IFF files (LightWave objects) use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class ByteBuffer {
public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16be(std::uint16_t v);
    void i16be(std::int16_t v) { u16be(static_cast<std::uint16_t>(v)); }
    void u32be(std::uint32_t v);
    void f32be(float v);
    void u16le(std::uint16_t v);
    void tag(std::string_view fourCharacters);
    void raw(const void* data, std::size_t count);
    // A LightWave string: the characters, a zero byte, and one more zero when that makes
    // the length odd, so every string occupies an even number of bytes.
    void lwString(std::string_view text);

    // Chunk sizes are patched in afterwards: begin returns the offset of the size field.
    std::size_t beginChunk32(std::string_view tag);
    void endChunk32(std::size_t sizeOffset);
    std::size_t beginChunk16(std::string_view tag);
    void endChunk16(std::size_t sizeOffset);

    std::size_t size() const { return bytes_.size(); }
    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

Bytes toBytes(std::string_view text);
