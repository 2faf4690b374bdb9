/*
 * Implements the two byte sources that decoders read through. The archive source forwards to the
 * global archive while its handle is valid; the memory source keeps a position within a borrowed
 * buffer.
 */
#include "texture/picture_source.h"

#include "platform/archive.h"

#include <algorithm>
#include <cstring>

ArchiveSource::ArchiveSource(const char* fileName) {
    int handle = -1;
    // On failure handle_ stays −1, and the source then acts as an empty one: reads give 0, seeks
    // are refused and the end is reached.
    if (archive && fileName && archive->open(fileName, &handle) == 0) handle_ = handle;
}

ArchiveSource::~ArchiveSource() {
    if (handle_ >= 0 && archive) archive->close(handle_);
}

int ArchiveSource::read(int count, void* destination) { return ok() ? archive->read(handle_, count, destination) : 0; }

int ArchiveSource::seek(int offset, int origin) { return ok() ? archive->seek(handle_, offset, origin) : 1; }

int ArchiveSource::atEnd() { return ok() ? archive->atEnd(handle_) : 1; }

int ArchiveSource::size() { return ok() ? archive->size(handle_) : 0; }

int MemorySource::read(int count, void* destination) {
    if (count <= 0 || !destination) return 0;
    // seek and read keep position_ at or below size_, so this cannot wrap. With 2 bytes left, a
    // request for 5 delivers 2.
    std::size_t n = std::min(static_cast<std::size_t>(count), size_ - position_);
    if (n) std::memcpy(destination, data_ + position_, n);
    position_ += n;
    return static_cast<int>(n);
}

int MemorySource::seek(int offset, int origin) {
    // Any other origin is refused.
    long long base = origin == 0 ? 0 : origin == 1 ? static_cast<long long>(position_) : -1;
    if (base < 0) return 1;
    long long target = base + offset;
    // The position just past the last byte is allowed.
    if (target < 0 || target > static_cast<long long>(size_)) return 1;
    position_ = static_cast<std::size_t>(target);
    return 0;
}
