#pragma once
// Read-only access to the production's data: a zip archive ("data.vfs") or a plain folder.
// Every open file is held whole in memory; byte reads and token reads share one position
// per handle, so a reader may mix them freely.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class Archive {
public:
    Archive();
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Drops the interface: closes every handle and unmounts.
    void release();
    // Makes the files of an archive file or a folder readable. Returns 0 on success.
    int mount(const char* path);
    void unmount();
    bool isMounted() const { return !mountedPath_.empty(); }

    // 0 on success, nonzero when the file does not exist or cannot be read.
    int open(const char* name, int* handle);
    // Opens the file and hands out its whole contents, valid until close(); nonzero on failure.
    int openWhole(const char* name, int* handle, const std::uint8_t** contents);
    void close(int handle);

    // Bytes delivered; fewer than asked at the end of the file, 0 for a bad handle.
    int read(int handle, int count, void* destination);
    // origin 0 from the start, 1 from the current position, 2 from the end. 0 on success;
    // a position outside the file is refused and the position stays.
    int seek(int handle, int offset, int origin);

    // The token readers skip leading whitespace, read the next token, then skip the
    // whitespace after it, so atEnd() turns true after the last token. A number is read
    // from the start of its token ("12abc" gives 12); a token that does not start with one,
    // or none at all, stores 0 and returns nonzero.
    int readInt(int handle, int* value);
    int readFloat(int handle, float* value);
    int readDouble(int handle, double* value);
    // Stores at most capacity − 1 characters and a NUL; the rest of a longer token is consumed.
    int readWord(int handle, char* buffer, std::size_t capacity);

    int atEnd(int handle) const;
    int size(int handle) const;

    // Names of every file, sorted, with "/" separators (the inspector's listing).
    std::vector<std::string> list() const;

private:
    struct OpenFile {
        bool used = false;
        std::vector<std::uint8_t> data;
        std::size_t position = 0;
    };
    OpenFile* file(int handle);
    const OpenFile* file(int handle) const;
    // The next token as [begin, end) within the file; false when none is left.
    bool nextToken(OpenFile& f, std::size_t* begin, std::size_t* end);
    // The next token NUL-terminated in text; false when none is left or it does not fit.
    bool nextTokenText(int handle, char* text, std::size_t capacity);

    std::string mountedPath_;
    std::vector<OpenFile> files_;
};

// The archive of the running program; only used while the production loads.
extern Archive* archive;
