/*
 * Appends numbers, tags, strings and raw bytes to one growing vector, so the order of calls is the
 * order in the file. Multi-byte numbers are split by shifts, which gives the same bytes whatever
 * the host's own byte order. A chunk is opened by a begin call that writes its tag and a zero
 * size, filled by ordinary writes, and closed by handing the returned offset to the end call of
 * the same width.
 */
#include "tools/content/byte_buffer.h"

#include <cstring>
#include <stdexcept>

void ByteBuffer::u16be(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
    bytes_.push_back(static_cast<std::uint8_t>(v));
}

void ByteBuffer::u32be(std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
}

void ByteBuffer::f32be(float v) {
    std::uint32_t bits = 0;
    // Copies the bit pattern, since a cast would convert the value: 1.0f must go out as 3F 80 00
    // 00, not as the integer 1.
    std::memcpy(&bits, &v, sizeof bits);
    u32be(bits);
}

void ByteBuffer::u16le(std::uint16_t v) {
    bytes_.push_back(static_cast<std::uint8_t>(v));
    bytes_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteBuffer::tag(std::string_view fourCharacters) {
    if (fourCharacters.size() != 4) throw std::logic_error("IFF tags have four characters");
    raw(fourCharacters.data(), 4);
}

void ByteBuffer::raw(const void* data, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
}

void ByteBuffer::lwString(std::string_view text) {
    raw(text.data(), text.size());
    u8(0);
    // "abc" and its zero make 4 bytes and need no padding; "ab" and its zero make 3, so a second
    // zero follows.
    if ((text.size() + 1) % 2 != 0) u8(0);
}

std::size_t ByteBuffer::beginChunk32(std::string_view tagText) {
    tag(tagText);
    std::size_t at = bytes_.size();
    u32be(0);
    return at;
}

void ByteBuffer::endChunk32(std::size_t sizeOffset) {
    // The body runs from behind the 4-byte size field to the buffer's present end, so close a
    // chunk before writing what follows it, and close nested chunks innermost first.
    std::size_t body = bytes_.size() - sizeOffset - 4;
    if (body % 2 != 0) throw std::logic_error("IFF chunk bodies must have even sizes");
    for (int i = 0; i < 4; ++i) bytes_[sizeOffset + i] = static_cast<std::uint8_t>(body >> (24 - 8 * i));
}

std::size_t ByteBuffer::beginChunk16(std::string_view tagText) {
    tag(tagText);
    std::size_t at = bytes_.size();
    u16be(0);
    return at;
}

void ByteBuffer::endChunk16(std::size_t sizeOffset) {
    std::size_t body = bytes_.size() - sizeOffset - 2;
    // A 16-bit size field can't hold more than 0xFFFF, so a longer body throws before its size
    // would be cut short.
    if (body > 0xFFFF || body % 2 != 0) throw std::logic_error("sub-chunk body too large or odd");
    bytes_[sizeOffset] = static_cast<std::uint8_t>(body >> 8);
    bytes_[sizeOffset + 1] = static_cast<std::uint8_t>(body);
}

Bytes toBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
