#pragma once
// Read-only access to the production's data: a zip archive ("data.vfs") or a plain folder
// (the sources are in archive_store.h). Every open file is held whole in memory; byte reads and token reads share one position
// per handle, so a reader may mix them freely. Folders may hold symbolic links (users make
// them with `cp -rs`); anything that is not a regular file is refused, since opening a FIFO
// or a device would block or never end.

#include "platform/archive_store.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class Archive {
public:
    // Far above any file of the show (the soundtrack, the largest, is about 6 MB). A larger
    // entry is refused rather than inflated into memory: a small zip can declare gigabytes.
    static constexpr std::int64_t maxFileBytes = std::int64_t{64} << 20;

    // A file the show asked for and could not use, and why ("missing", "empty", "damaged",
    // "too large", ...).
    using Unreadable = ArchiveProblem;

    Archive();
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Drops the interface: closes every handle and unmounts.
    void release();
    // Makes the files of an archive file or a folder readable. Returns 0 on success, else
    // nonzero with the reason in mountError(); a path that is neither a regular file nor a
    // folder is refused before anything opens it. A zip whose directory names some entries
    // it cannot use (a name given twice, a file and a folder of one name) is mounted with the
    // rest, and those entries are named in one message when it is first mounted.
    // Mounting the path this archive already has mounted keeps the mount and only starts the
    // lists below anew; archives that mount the same path share one mount of it, which the
    // last of them to unmount takes down.
    int mount(const char* path);
    // Why the last mount failed: "not a zip archive (...)", "it does not exist", ...
    const std::string& mountError() const { return mountError_; }
    void unmount();
    bool isMounted() const { return !mountedPath_.empty(); }

    // 0 on success, nonzero when the file does not exist, cannot be read, is not a regular
    // file, is damaged or is larger than maxFileBytes; the name and the reason join
    // unreadable(). An empty file opens, but is remembered as unreadable. A name is looked up
    // without its leading and repeated "/"; one with a "." or ".." part is missing.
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

    // What a walk of the mounted source finds: every file, sorted, with "/" separators, and,
    // sorted by name too, the entries that could not be followed and why (a zip entry whose
    // local header is damaged, a second entry of one name, a folder that would not enumerate,
    // a link that leads nowhere, a name no open could reach such as "a//b", which is called
    // "a//"; a folder ends in "/"). One damaged entry hides none of its neighbours. In a
    // folder, links to folders are followed as an open would follow them, each real folder
    // once; a zip's links are left out.
    struct Listing {
        std::vector<std::string> files;
        std::vector<Unreadable> unlisted;
    };
    Listing walk() const;
    // The files of walk().
    std::vector<std::string> list() const;
    // True when at least one file of the mounted source opens with some content. The walk
    // stops at the first such file.
    bool holdsReadableFile() const;

    // For a reader that opened a file and could not use what it holds (a picture that does not
    // decode, an object cut short): the name joins unreadable() with the reason, unless it is
    // there already.
    void refuse(const char* name, const char* reason);

    // Since the last mount (kept through unmount and release, so they can be reported once
    // loading is over): the names that could not be used, each once in the order first asked
    // for, and how many opens delivered a file with content.
    const std::vector<Unreadable>& unreadable() const { return unreadable_; }
    int filesRead() const { return filesRead_; }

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

    // Reads the whole entry; the reason when it cannot be used, else empty.
    std::string load(const char* name, std::vector<std::uint8_t>& data) const;
    void remember(const std::string& name, const std::string& reason);

    std::string mountedPath_;
    std::string mountError_;
    std::shared_ptr<ArchiveStore> source_;
    std::vector<OpenFile> files_;
    std::vector<Unreadable> unreadable_;
    std::unordered_set<std::string> unreadableNames_;
    int filesRead_ = 0;
};

// The archive of the running program; only used while the production loads.
extern Archive* archive;
