/*
 * Supports the content builder's tests in three ways: it reads the built archive, runs external
 * programs through the shell, and takes IFF files apart into chunks. The archive is read once
 * through builtFiles and then shared by the whole test program. Commands go through runCommand,
 * with shellQuote protecting the paths put into them. The chunk functions return offsets into the
 * caller's bytes rather than copies, and malformed input ends in an exception.
 */
#include "tests/tools/content_test_support.h"

#include <zip.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <sys/wait.h>

std::filesystem::path builtArchivePath() { return std::filesystem::path(QUORVEL_BUILD_DIR) / "data.vfs"; }

// Works in two passes: libzip supplies names, methods and unpacked bytes, then the raw file
// supplies the time stamps. If the second pass finds no directory, the entries are still returned
// with stamps of zero.
std::vector<ArchiveEntry> readArchive(const std::filesystem::path& path) {
    std::vector<ArchiveEntry> entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return entries;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        ArchiveEntry entry;
        entry.name = st.name;
        entry.stored = st.comp_method == ZIP_CM_STORE;
        entry.bytes.resize(st.size);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file) {
            zip_int64_t got = zip_fread(file, entry.bytes.data(), st.size);
            // A short read leaves the entry in the list but without bytes, so a caller sees an
            // empty file rather than a partly filled one.
            if (got != static_cast<zip_int64_t>(st.size)) entry.bytes.clear();
            zip_fclose(file);
        }
        entries.push_back(std::move(entry));
    }
    zip_discard(archive);

    // libzip hands out DOS times only through the local time zone, so the stamps are read
    // from the central directory as written.
    std::ifstream in(path, std::ios::binary);
    std::string raw((std::istreambuf_iterator<char>(in)), {});
    auto le16 = [&](std::size_t at) { return static_cast<std::uint16_t>(static_cast<unsigned char>(raw[at]) | (static_cast<unsigned char>(raw[at + 1]) << 8)); };
    auto le32 = [&](std::size_t at) { return static_cast<std::uint32_t>(le16(at) | (static_cast<std::uint32_t>(le16(at + 2)) << 16)); };
    // The end record is searched from the back because it stands last in the file, followed at
    // most by a comment. Its fixed part is 22 bytes, and the offset of the central directory
    // stands at byte 16.
    std::size_t end = raw.rfind(std::string("PK\x05\x06", 4));
    if (end == std::string::npos || end + 22 > raw.size()) return entries;
    std::size_t at = le32(end + 16);
    // Walks the directory headers in step with the entries. A header has 46 fixed bytes followed
    // by name, extra field and comment, so one with a 5-letter name and nothing else is 51 bytes
    // long. The stamps are taken only if the names agree.
    for (ArchiveEntry& entry : entries) {
        if (at + 46 > raw.size() || le32(at) != 0x02014b50) break;
        std::size_t nameLength = le16(at + 28), extra = le16(at + 30), comment = le16(at + 32);
        if (raw.compare(at + 46, nameLength, entry.name) == 0) {
            entry.dosTime = le16(at + 12);
            entry.dosDate = le16(at + 14);
        }
        at += 46 + nameLength + extra + comment;
    }
    return entries;
}

const std::map<std::string, Bytes>& builtFiles() {
    static const std::map<std::string, Bytes> files = [] {
        std::map<std::string, Bytes> out;
        for (ArchiveEntry& e : readArchive(builtArchivePath())) out[e.name] = std::move(e.bytes);
        return out;
    }();
    return files;
}

std::string contentToolPath() { return QUORVEL_CONTENT_TOOL; }

bool haveProgram(const std::string& name) {
    return runCommand("command -v " + shellQuote(name) + " >/dev/null 2>&1").exitCode == 0;
}

// The exit code stays -1 if the pipe can't be opened and is also -1 if the command did not exit
// normally. Callers who want error output as well add 2>&1 to the command.
CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 65536> buffer;
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), got);
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Nothing is special to the shell inside single quotes except the quote itself, so each one closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The limit is end_, not the size of the vector, so a reader opened on one chunk can't run into
// the next. The wider reads are all built on this one.
std::uint8_t BigEndianReader::u8() {
    if (at_ >= end_) throw std::out_of_range("read past the end");
    return bytes_[at_++];
}

std::uint16_t BigEndianReader::u16() {
    // The high byte is read in its own statement because C++ does not fix the order in which the
    // two sides of | are evaluated. Bytes 0x12 0x34 give 0x1234.
    std::uint16_t hi = u8();
    return static_cast<std::uint16_t>((hi << 8) | u8());
}

std::uint32_t BigEndianReader::u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | u8();
    return v;
}

float BigEndianReader::f32() {
    std::uint32_t bits = u32();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::string BigEndianReader::tag() {
    std::string t;
    for (int i = 0; i < 4; ++i) t += static_cast<char>(u8());
    return t;
}

// The text and its zero byte together fill an even number of bytes. "ab" takes 3 and is followed
// by a pad byte, while "abc" takes 4 and has none.
std::string BigEndianReader::lwString() {
    std::string s;
    for (char c = static_cast<char>(u8()); c != 0; c = static_cast<char>(u8())) s += c;
    if ((s.size() + 1) % 2 != 0) {
        if (u8() != 0) throw std::runtime_error("pad byte is not zero");
    }
    return s;
}

void BigEndianReader::skip(std::size_t n) {
    if (at_ + n > end_) throw std::out_of_range("skip past the end");
    at_ += n;
}

std::vector<Chunk> lwobChunks(const Bytes& bytes) {
    BigEndianReader r(bytes);
    if (r.tag() != "FORM") throw std::runtime_error("no FORM");
    std::uint32_t formSize = r.u32();
    // The FORM size does not count its own tag and size field, so a file of 100 bytes must say 92.
    if (formSize + 8 != bytes.size()) throw std::runtime_error("FORM size does not cover the file");
    if (r.tag() != "LWOB") throw std::runtime_error("not LWOB");
    std::vector<Chunk> chunks;
    while (!r.atEnd()) {
        Chunk c{r.tag(), 0, 0};
        c.size = r.u32();
        c.begin = r.position();
        if (c.size % 2 != 0) throw std::runtime_error("odd chunk size");
        r.skip(c.size);
        chunks.push_back(c);
    }
    return chunks;
}

std::vector<Chunk> surfaceSubChunks(const Bytes& bytes, const Chunk& surf, std::string* name) {
    // The reader is confined to the body of the surface but works on the whole file's bytes, so
    // the returned begin offsets count from the start of the file. The sizes here are 16 bits
    // wide, not 32 as in lwobChunks.
    BigEndianReader r(bytes, surf.begin, surf.begin + surf.size);
    std::string n = r.lwString();
    if (name) *name = n;
    std::vector<Chunk> subs;
    while (!r.atEnd()) {
        Chunk c{r.tag(), 0, 0};
        c.size = r.u16();
        c.begin = r.position();
        r.skip(c.size);
        subs.push_back(c);
    }
    return subs;
}
