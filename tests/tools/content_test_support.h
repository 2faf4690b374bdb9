#pragma once
// Shared helpers of the content builder's tests: the built archive, external programs,
// and a tiny big-endian reader for checking IFF bytes.

#include "tools/content/byte_buffer.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The data.vfs the build wrote, in the build folder.
std::filesystem::path builtArchivePath();
// Every entry of a zip archive, in archive order, with its bytes; empty when unreadable.
struct ArchiveEntry {
    std::string name;
    Bytes bytes;
    std::uint16_t dosTime = 0, dosDate = 0;
    bool stored = false;
};
std::vector<ArchiveEntry> readArchive(const std::filesystem::path& path);
// The built archive, read once per test program.
const std::map<std::string, Bytes>& builtFiles();

// Path of the builder executable.
std::string contentToolPath();

// Whether a program is on PATH.
bool haveProgram(const std::string& name);
struct CommandResult {
    int exitCode = -1;
    std::string output;  // stdout only
};
CommandResult runCommand(const std::string& command);
std::string shellQuote(const std::string& text);

void writeFile(const std::filesystem::path& path, const Bytes& bytes);

// Reads big-endian numbers from a byte vector; throws std::out_of_range past the end.
class BigEndianReader {
public:
    explicit BigEndianReader(const Bytes& bytes, std::size_t start = 0, std::size_t end = SIZE_MAX)
        : bytes_(bytes), at_(start), end_(std::min(end, bytes.size())) {}
    std::uint8_t u8();
    std::uint16_t u16();
    std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
    std::uint32_t u32();
    float f32();
    std::string tag();
    std::string lwString();  // consumes the pad byte too
    std::size_t position() const { return at_; }
    bool atEnd() const { return at_ >= end_; }
    void skip(std::size_t n);

private:
    const Bytes& bytes_;
    std::size_t at_, end_;
};

// An IFF chunk: tag and body range.
struct Chunk {
    std::string tag;
    std::size_t begin, size;
};
// The chunks of an LWOB file after the FORM header; checks FORM size and "LWOB".
std::vector<Chunk> lwobChunks(const Bytes& bytes);
// The 6-byte-headed sub-chunks of a SURF body after its name.
std::vector<Chunk> surfaceSubChunks(const Bytes& bytes, const Chunk& surf, std::string* name);
