#pragma once
// The bytes a decoder reads: an open archive file, or a buffer (tests, fuzzers, tools).
// The operations behave like the archive's: read returns the bytes delivered, seek returns
// 0 on success and refuses positions outside the data, atEnd is nonzero once all is read.

#include <cstddef>
#include <cstdint>

class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual int read(int count, void* destination) = 0;
    // origin 0 from the start, 1 from the current position.
    virtual int seek(int offset, int origin) = 0;
    virtual int atEnd() = 0;
    virtual int size() = 0;
};

// A file of the running program's archive, opened on construction and closed on destruction.
class ArchiveSource : public PictureSource {
public:
    explicit ArchiveSource(const char* fileName);
    ~ArchiveSource() override;
    ArchiveSource(const ArchiveSource&) = delete;
    ArchiveSource& operator=(const ArchiveSource&) = delete;

    bool ok() const { return handle_ >= 0; }
    int read(int count, void* destination) override;
    int seek(int offset, int origin) override;
    int atEnd() override;
    int size() override;

private:
    int handle_ = -1;
};

// Borrowed bytes.
class MemorySource : public PictureSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    int read(int count, void* destination) override;
    int seek(int offset, int origin) override;
    int atEnd() override { return position_ >= size_; }
    int size() override { return static_cast<int>(size_); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};
