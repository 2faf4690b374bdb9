#pragma once
// Where the archive's files come from: a zip (archive_zip.cpp, zlib alone) or a plain folder
// (archive_folder.cpp, std::filesystem and POSIX). A build without folders (the browser's)
// leaves archive_folder.cpp out and opens its zip from memory with an openArchiveStore of
// its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A name the archive cannot deliver and why ("missing", "damaged", ...).
struct ArchiveProblem {
    std::string name;
    std::string reason;
};

class ArchiveStore {
public:
    virtual ~ArchiveStore() = default;

    // The whole file `name` (relative, "/" separators, no empty, "." or ".." part) into data;
    // an empty reason on success. A file larger than `limit` bytes is refused ("too large")
    // before anything of it is read.
    virtual std::string load(const std::string& name, std::int64_t limit, std::vector<std::uint8_t>& data) const = 0;

    // Every file (reason empty) and every entry that cannot be followed (with its reason, a
    // folder's name ending in "/"), in no particular order, until `visit` returns false.
    virtual void visit(const std::function<bool(const std::string& name, const std::string& reason)>& visit) const = 0;

    // What opening the source found wrong with some of its entries while the rest can be
    // read (a zip's directory: a name given twice, a file and a folder of one name, ...).
    virtual const std::vector<ArchiveProblem>& openingProblems() const {
        static const std::vector<ArchiveProblem> none;
        return none;
    }
};

// The source at `path`, a folder or a zip file; null, and `why` set, when it cannot be opened.
std::unique_ptr<ArchiveStore> openArchiveStore(const std::string& path, std::string& why);
