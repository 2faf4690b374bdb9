#pragma once
// A zip archive read with zlib alone. Mounting reads the central directory once into a hash
// map of names, so it takes time in proportion to the number of entries; each file's local
// header and data are read, inflated and checked against their CRC when it is loaded.
// Nothing here trusts the bytes: every offset and size is checked against the archive.

#include "platform/archive_store.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Random access to the zip's bytes.
class ZipBytes {
public:
    virtual ~ZipBytes() = default;
    virtual std::uint64_t size() const = 0;
    // Exactly `count` bytes from `at`, or false.
    virtual bool read(std::uint64_t at, void* into, std::size_t count) const = 0;
};

// A file on disk, read as it is asked for; null, and `why` set, when it does not open.
std::unique_ptr<ZipBytes> zipBytesOfFile(const std::string& path, std::string& why);
// A zip already in memory (the browser fetches its archive whole).
std::unique_ptr<ZipBytes> zipBytesInMemory(std::vector<std::uint8_t> bytes);

// The zip's files; null, and `why` set ("not a zip archive", "its central directory is cut
// short", ...), when not one entry can be found.
std::unique_ptr<ArchiveStore> openZip(std::unique_ptr<ZipBytes> bytes, std::string& why);
