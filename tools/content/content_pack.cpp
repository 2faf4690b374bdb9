/*
 * Collects files in a map keyed by path and writes them out as a zip archive or a folder tree. The
 * map's order, the fixed date and the fixed attributes take chance out of the archive. During
 * writeArchive libzip borrows the stored bytes, and the actual writing happens when the archive is
 * closed.
 */
#include "tools/content/content_pack.h"

#include <zip.h>

#include <fstream>
#include <stdexcept>

namespace {

// 30 September 1997, noon: every entry carries this date.
constexpr zip_uint16_t kDosDate = ((1997 - 1980) << 9) | (9 << 5) | 30;
// Hours start at bit 11; the minutes and seconds below them stay zero.
constexpr zip_uint16_t kDosTime = (12 << 11);

// The comparison is case-sensitive: a name ending in ".JPG" would be deflated.
bool alreadyCompressed(const std::string& path) {
    auto endsWith = [&](const char* suffix) {
        std::string s(suffix);
        return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
    };
    return endsWith(".jpg") || endsWith(".png") || endsWith(".mp3");
}

[[noreturn]] void fail(const std::string& what, zip_t* archive) {
    std::string detail = archive ? zip_strerror(archive) : "";
    throw std::runtime_error(what + (detail.empty() ? "" : ": " + detail));
}

}  // namespace

void ContentPack::add(const std::string& path, Bytes bytes) {
    // emplace leaves an existing entry alone, so the first file is still in place when this
    // throws.
    if (!files_.emplace(path, std::move(bytes)).second) throw std::logic_error("file added twice: " + path);
}

void ContentPack::merge(ContentPack&& other) {
    // Goes through add, so a path present in both packs throws midway, with the files before it
    // already moved here.
    for (auto& [path, bytes] : other.files_) add(path, std::move(bytes));
    other.files_.clear();
}

std::size_t ContentPack::totalBytes() const {
    std::size_t total = 0;
    for (const auto& entry : files_) total += entry.second.size();
    return total;
}

void ContentPack::writeArchive(const std::filesystem::path& archivePath) const {
    std::error_code ignored;
    std::filesystem::remove(archivePath, ignored);
    int error = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create " + archivePath.string());
    for (const auto& [path, bytes] : files_) {  // std::map iterates in sorted order
        // The final 0 tells libzip not to free the buffer. It reads the bytes as late as
        // zip_close, so files_ must not change before then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source) fail("zip_source_buffer " + path, archive);
        zip_int64_t index = zip_file_add(archive, path.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive takes over the source only when the add succeeds; after a failure it
            // still belongs to this function.
            zip_source_free(source);
            fail("zip_file_add " + path, archive);
        }
        auto entry = static_cast<zip_uint64_t>(index);
        // The upper 16 bits of the attributes hold the Unix mode, here a regular file with
        // permissions 644, independent of the machine that builds the archive.
        if (zip_set_file_compression(archive, entry, alreadyCompressed(path) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_dostime(archive, entry, kDosTime, kDosDate, 0) != 0 ||
            zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
            fail("zip entry settings " + path, archive);
    }
    if (zip_close(archive) != 0) {
        // A failed close leaves the archive open, so fetch the message first: zip_discard frees
        // the object it comes from.
        std::string detail = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("writing " + archivePath.string() + ": " + detail);
    }
}

// Overwrites files of the same name; others already in the folder stay there.
void ContentPack::writeFolder(const std::filesystem::path& folder) const {
    for (const auto& [path, bytes] : files_) {
        std::filesystem::path full = folder / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A file that could not be opened also leaves the stream failed, so this one test covers
        // opening and writing.
        if (!out) throw std::runtime_error("cannot write " + full.string());
    }
}
