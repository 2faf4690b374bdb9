#pragma once
// A zip written byte by byte as the format lays it out, so a test can give the archive what
// no zip library writes: two entries of one name, a link entry, a record damaged on purpose.
// More than 65535 entries get the zip64 end records.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zipfix {

struct Entry {
    std::string name;
    std::string data;
    bool deflate = false;
    // The Unix mode kept in the upper half of the external attributes (0120777 for a link).
    std::uint32_t unixMode = 0100644;
};

inline std::string le16(std::uint32_t v) { return {char(v & 0xff), char((v >> 8) & 0xff)}; }
inline std::string le32(std::uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }
inline std::string le64(std::uint64_t v) { return le32(std::uint32_t(v)) + le32(std::uint32_t(v >> 32)); }

inline std::string rawDeflate(const std::string& data) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

inline std::string zipOf(const std::vector<Entry>& entries) {
    std::string out, directory;
    for (const Entry& e : entries) {
        const std::string packed = e.deflate ? rawDeflate(e.data) : e.data;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        const std::string common = le16(e.deflate ? 8 : 0) + le16(0) + le16(0x21) + le32(crc) +
                                   le32(std::uint32_t(packed.size())) + le32(std::uint32_t(e.data.size())) +
                                   le16(std::uint32_t(e.name.size())) + le16(0);
        const auto offset = static_cast<std::uint32_t>(out.size());
        out += le32(0x04034b50) + le16(20) + le16(0) + common + e.name + packed;
        directory += le32(0x02014b50) + le16(0x0314) + le16(20) + le16(0) + common + le16(0) + le16(0) + le16(0) +
                     le32(e.unixMode << 16) + le32(offset) + e.name;
    }
    const std::uint64_t count = entries.size(), at = out.size(), size = directory.size();
    out += directory;
    const bool wide = count > 0xffff;
    if (wide) {
        const std::uint64_t end64At = out.size();
        out += le32(0x06064b50) + le64(44) + le16(45) + le16(45) + le32(0) + le32(0) + le64(count) + le64(count) +
               le64(size) + le64(at);
        out += le32(0x07064b50) + le32(0) + le64(end64At) + le32(1);
    }
    const std::uint32_t shortCount = wide ? 0xffff : std::uint32_t(count);
    out += le32(0x06054b50) + le16(0) + le16(0) + le16(shortCount) + le16(shortCount) + le32(std::uint32_t(size)) +
           le32(std::uint32_t(at)) + le16(0);
    return out;
}

}  // namespace zipfix
