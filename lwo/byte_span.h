#pragma once
// Big-endian reads from a chunk body held in memory. Reads past the end yield zeros and
// leave the position at the end, so a truncated or lying chunk can never be read beyond.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

constexpr std::uint32_t tagOf(const char (&name)[5]) {
    return (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16) |
           (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
}

class ByteSpan {
public:
    ByteSpan() = default;
    ByteSpan(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t size() const { return size_; }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return size_ - position_; }
    bool atEnd() const { return position_ >= size_; }
    const std::uint8_t* data() const { return data_; }

    void skip(std::size_t n) { position_ += n < remaining() ? n : remaining(); }
    // The next n bytes (fewer at the end) as a span of their own; the position moves past them.
    ByteSpan take(std::size_t n) {
        std::size_t k = n < remaining() ? n : remaining();
        ByteSpan sub(data_ + position_, k);
        position_ += k;
        return sub;
    }

    std::uint8_t u8() { return position_ < size_ ? data_[position_++] : 0; }
    std::uint16_t u16() {
        std::uint16_t hi = u8();
        return static_cast<std::uint16_t>((hi << 8) | u8());
    }
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32() {
        std::uint32_t hi = u16();
        return (hi << 16) | u16();
    }
    float f32() {
        std::uint32_t bits = u32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // Four bytes as a tag; compare with tagOf("PNTS").
    std::uint32_t tag() { return u32(); }

    // A LightWave string: bytes up to a zero byte, plus one pad byte when the length with the
    // zero is odd. A string without its zero ends with the span.
    std::string lwString() {
        std::size_t start = position_;
        std::size_t end = start;
        while (end < size_ && data_[end] != 0) ++end;
        std::string text(reinterpret_cast<const char*>(data_ + start), end - start);
        std::size_t length = end - start + 1;
        skip(length + (length & 1));
        return text;
    }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t position_ = 0;
};
