/*
 * Reads a zip archive through a small random-access byte interface, backed by an open file or by
 * memory, and inflates with zlib. Opening locates the central directory from the end of the
 * archive, then turns its records into file and folder entries, setting aside as problems those it
 * cannot use. Loading looks a name up in that table, goes to the entry's local header to find the
 * data, then unpacks and checks it. The tables are filled during opening and only read afterwards,
 * so a source is of use only once open has succeeded.
 */
#include "platform/archive_zip.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace {

// The signatures as le32() gives them: the bytes 50 4b 05 06 in the archive read as 0x06054b50.
constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t end64Signature = 0x06064b50;
constexpr std::uint32_t end64LocatorSignature = 0x07064b50;
constexpr std::uint32_t directorySignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
// These are the fixed parts only; names, extra fields and comments follow them with lengths of
// their own.
constexpr std::size_t endSize = 22, end64Size = 56, locatorSize = 20, recordSize = 46, localSize = 30;

const char* const damaged = "damaged";

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Widened before the shift, so a high half of 0x8000 or more does not run into the sign bit of an
// int.
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | static_cast<std::uint32_t>(le16(p + 2)) << 16; }
std::uint64_t le64(const std::uint8_t* p) { return le32(p) | static_cast<std::uint64_t>(le32(p + 4)) << 32; }

class FileBytes : public ZipBytes {
public:
    FileBytes(std::FILE* file, std::uint64_t size) : file_(file), size_(size) {}
    ~FileBytes() override { std::fclose(file_); }
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t at, void* into, std::size_t count) const override {
        // Written without at + count, which could wrap for an offset taken from a damaged archive.
        // With size 100, a read of 20 at 90 is refused, since 20 > 10.
        if (at > size_ || count > size_ - at) return false;
        if (count == 0) return true;
        // Each read seeks first, so reads may come in any order.
        return fseeko(file_, static_cast<off_t>(at), SEEK_SET) == 0 && std::fread(into, 1, count, file_) == count;
    }

private:
    std::FILE* file_;
    std::uint64_t size_;
};

class MemoryBytes : public ZipBytes {
public:
    explicit MemoryBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t at, void* into, std::size_t count) const override {
        if (at > bytes_.size() || count > bytes_.size() - at) return false;
        if (count) std::memcpy(into, bytes_.data() + at, count);
        return true;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

// What the directory says of one file, once the zip64 extra field has filled in the wide values.
// load() takes sizes and checksum from here; the local header serves only to find the data.
struct Entry {
    std::uint64_t localOffset = 0;
    std::uint64_t packedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    bool link = false;
};

// Where the directory lies, from the end record (and its zip64 form when there is one).
struct Directory {
    std::uint64_t offset = 0;
    std::uint64_t end = 0;  // where the end records begin: no directory record reaches past it
};

// Works backwards: the end record, the zip64 locator just before it, then the zip64 end record
// that the locator points to. On success offset <= end holds, and open() relies on it to size its
// buffer.
bool findDirectory(const ZipBytes& bytes, Directory& directory, std::string& why) {
    const std::uint64_t size = bytes.size();
    if (size < endSize) {
        why = "not a zip archive (too short to hold a zip's end record)";
        return false;
    }
    // The end record sits in the last 22 bytes plus a comment of at most 65535.
    const std::uint64_t tailSize = std::min<std::uint64_t>(size, endSize + 0xffff);
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(tailSize));
    if (!bytes.read(size - tailSize, tail.data(), tail.size())) {
        why = "cannot be read";
        return false;
    }
    // The last record whose comment ends the file; else the last record at all.
    std::size_t found = tail.size();
    // Starts at the last place where a 22-byte record fits and goes down to 0; a tail of exactly
    // 22 bytes is tried at i = 0 alone.
    for (std::size_t i = tail.size() - endSize + 1; i-- > 0;) {
        if (le32(&tail[i]) != endSignature) continue;
        if (found == tail.size()) found = i;
        // The signature may also turn up inside a comment, so a record whose comment ends exactly
        // with the file wins over one nearer the end.
        if (i + endSize + le16(&tail[i + 20]) == tail.size()) {
            found = i;
            break;
        }
    }
    if (found == tail.size()) {
        why = "not a zip archive (no end record of a zip's directory)";
        return false;
    }
    // Turns an index in the tail into an offset in the file. For 100000 bytes the tail is the last
    // 65557, so index 65535 means 34443 + 65535 = 99978.
    const std::uint64_t endAt = size - tailSize + found;
    const std::uint8_t* end = &tail[found];
    directory.offset = le32(end + 16);
    directory.end = endAt;

    // A zip64 end record, found through its locator just before the end record, holds what
    // the 32-bit fields cannot (more than 65535 entries, offsets past 4 GiB).
    std::uint8_t locator[locatorSize];
    if (endAt >= locatorSize && bytes.read(endAt - locatorSize, locator, sizeof locator) &&
        le32(locator) == end64LocatorSignature) {
        const std::uint64_t end64At = le64(locator + 8);
        std::uint8_t end64[end64Size];
        // When the zip64 record cannot be used, the 32-bit offset still serves, unless it is all
        // ones and so only says that the real value is in the zip64 record.
        if (end64At < endAt && bytes.read(end64At, end64, sizeof end64) && le32(end64) == end64Signature) {
            directory.offset = le64(end64 + 48);
            directory.end = end64At;
        } else if (directory.offset == 0xffffffffu) {
            why = "its zip64 end record is damaged";
            return false;
        }
    }
    if (directory.offset > directory.end) {
        why = "its central directory would lie past the end of the file (the archive is cut short or damaged)";
        return false;
    }
    return true;
}

// The zip64 extra field holds the 64-bit forms of the fields whose 32-bit form is all ones,
// in this order.
void readZip64Extra(const std::uint8_t* extra, std::size_t size, Entry& e, bool sizeWide, bool packedWide,
                    bool offsetWide) {
    std::size_t p = 0;
    while (p + 4 <= size) {
        const std::uint16_t id = le16(extra + p), length = le16(extra + p + 2);
        p += 4;
        // A block that claims more bytes than remain ends the walk, and the entry keeps its 32-bit
        // values.
        if (length > size - p) return;
        if (id == 0x0001) {
            std::size_t q = p;
            const std::size_t end = p + length;
            // Fields that were not all ones are absent, so q advances only past those present:
            // with size and offset wide but not packedSize, the offset follows directly at q + 8.
            if (sizeWide && q + 8 <= end) e.size = le64(extra + q), q += 8;
            if (packedWide && q + 8 <= end) e.packedSize = le64(extra + q), q += 8;
            if (offsetWide && q + 8 <= end) e.localOffset = le64(extra + q);
            return;
        }
        p += length;
    }
}

// Why no open reaches an entry's name, and what to call it: lookups drop leading and
// repeated separators, so "a//b" is looked up as "a/b" and its entry is out of reach. The
// name is cut after its first empty, "." or ".." part ("a//b" is called "a//").
bool reachable(const std::string& raw, std::string& called) {
    std::size_t start = raw.find_first_not_of('/');
    if (start == std::string::npos) start = raw.size();
    const bool folder = !raw.empty() && raw.back() == '/';
    // Cuts leading separators and one trailing "/", so "a/b/" gives "a/b". "a//" still keeps "a/",
    // whose empty last part is refused below.
    const std::string name = raw.substr(start, raw.size() - start - (folder && raw.size() > start ? 1 : 0));
    called = raw.substr(start);
    // A NUL puts an entry out of reach because it would end the C string that a lookup starts
    // from.
    bool ok = start == 0 && name.find('\0') == std::string::npos;
    // The bound is <= so that an empty last part, or an empty name, is looked at too.
    for (std::size_t p = 0; ok && p <= name.size();) {
        std::size_t slash = name.find('/', p);
        if (slash == std::string::npos) slash = name.size();
        const std::string part = name.substr(p, slash - p);
        if (part.empty() || part == "." || part == "..") {
            if (slash < name.size() || !part.empty()) called = raw.substr(start, slash + 1);
            ok = false;
        }
        p = slash + 1;
    }
    if (called.empty()) called = "/";
    return ok;
}

class ZipSource : public ArchiveStore {
public:
    explicit ZipSource(std::unique_ptr<ZipBytes> bytes) : bytes_(std::move(bytes)) {}

    bool open(std::string& why);
    std::string load(const std::string& name, std::int64_t limit, std::vector<std::uint8_t>& data) const override;
    void visit(const std::function<bool(const std::string&, const std::string&)>& visit) const override;
    const std::vector<ArchiveProblem>& openingProblems() const override { return problems_; }

private:
    void add(std::string name, const Entry& e, bool folder);
    // Where the entry's data begins, or 0 when its local header is damaged.
    std::uint64_t dataOffset(const Entry& e) const;
    void problem(const std::string& name, const char* reason);

    std::unique_ptr<ZipBytes> bytes_;
    // A name is in files_ or in folders_, never in both: add() refuses whichever comes later.
    std::unordered_map<std::string, Entry> files_;
    // Every folder, named by its own entry or by a file within it.
    std::unordered_set<std::string> folders_;
    std::vector<ArchiveProblem> problems_;
    std::unordered_set<std::string> problemNames_;
};

void ZipSource::problem(const std::string& name, const char* reason) {
    if (problemNames_.insert(name).second) problems_.push_back({name, reason});
}

bool ZipSource::open(std::string& why) {
    Directory where;
    if (!findDirectory(*bytes_, where, why)) return false;
    // Reads all up to the end records at once. An empty stretch is accepted and gives an archive
    // without files.
    std::vector<std::uint8_t> directory(static_cast<std::size_t>(where.end - where.offset));
    if (!bytes_->read(where.offset, directory.data(), directory.size())) {
        why = "cannot be read";
        return false;
    }
    const std::size_t n = directory.size();
    std::size_t p = 0, records = 0, damagedRecords = 0;
    while (p + 4 <= n) {
        const std::uint8_t* r = directory.data() + p;
        // Settled in two steps: the fixed 46 bytes must fit before the lengths in them may be
        // read, then name, extra field and comment must fit too. A 5-byte name with neither of the
        // others makes a length of 51.
        bool whole = le32(r) == directorySignature && recordSize <= n - p;
        const std::size_t length =
            whole ? recordSize + std::size_t{le16(r + 28)} + le16(r + 30) + le16(r + 32) : 0;
        whole = whole && length <= n - p;
        if (!whole) {
            if (records == 0 && damagedRecords == 0) {
                why = "its central directory is damaged (no directory record where the end record points)";
                return false;
            }
            // A damaged record: the next one is found by its signature, so one bad record
            // costs only the entries it describes.
            ++damagedRecords;
            const std::uint8_t sig[4] = {0x50, 0x4b, 0x01, 0x02};
            // Starting one byte on guarantees progress when the damaged record still bears the
            // signature. If no other follows, p becomes n and the loop ends.
            const auto next = std::search(directory.begin() + static_cast<std::ptrdiff_t>(p) + 1, directory.end(),
                                          sig, sig + 4);
            p = static_cast<std::size_t>(next - directory.begin());
            continue;
        }
        Entry e;
        const std::uint16_t madeBy = le16(r + 4);
        e.flags = le16(r + 8);
        e.method = le16(r + 10);
        e.crc = le32(r + 16);
        e.packedSize = le32(r + 20);
        e.size = le32(r + 24);
        e.localOffset = le32(r + 42);
        const std::size_t nameSize = le16(r + 28), extraSize = le16(r + 30);
        readZip64Extra(r + recordSize + nameSize, extraSize, e, e.size == 0xffffffffu, e.packedSize == 0xffffffffu,
                       e.localOffset == 0xffffffffu);
        const std::uint32_t mode = le32(r + 38) >> 16;
        // The upper half of the attributes is a Unix mode only if the archive was made on Unix,
        // which the 3 says; 0120000 is the file type of a symbolic link.
        e.link = (madeBy >> 8) == 3 && (mode & 0170000) == 0120000;
        std::string name(reinterpret_cast<const char*>(r + recordSize), nameSize);
        const bool folder = !name.empty() && name.back() == '/';
        add(std::move(name), e, folder);
        ++records;
        p += length;
    }
    // Damaged records have no usable name, so they share one problem under the empty name.
    if (damagedRecords)
        problem("", damagedRecords == 1 ? "one record of the central directory is damaged: its entry cannot be found"
                                        : "records of the central directory are damaged: their entries cannot be found");
    return true;
}

void ZipSource::add(std::string name, const Entry& e, bool folder) {
    std::string called;
    if (!reachable(name, called)) {
        problem(called, "a name no open can reach");
        return;
    }
    // Folders are kept without their "/", the form in which load() looks names up.
    if (folder) name.pop_back();
    if (files_.count(name)) {
        problem(folder ? name + "/" : name,
                folder ? "a folder of the same name as a file (the file is read)"
                       : "a second entry of this name (the first is read)");
        return;
    }
    if (!folder && folders_.count(name)) {
        problem(name, "a file of the same name as a folder (the folder's files are read)");
        return;
    }
    // The folders it lies in, the nearest first; once one is known, so are those above it.
    std::vector<std::string> within;
    // For "a/b/c" this tries "a/b", then "a".
    for (std::size_t slash = name.rfind('/'); slash != std::string::npos && slash > 0;
         slash = name.rfind('/', slash - 1)) {
        std::string outer = name.substr(0, slash);
        if (files_.count(outer)) {
            problem(folder ? name + "/" : name, "within a folder of the same name as a file (the file is read)");
            return;
        }
        if (folders_.count(outer)) break;
        // Only collected here and stored after the loop, so an entry refused halfway leaves no
        // folders behind.
        within.push_back(std::move(outer));
    }
    for (std::string& outer : within) folders_.insert(std::move(outer));
    if (folder)
        folders_.insert(std::move(name));
    else
        files_.emplace(std::move(name), e);
}

std::uint64_t ZipSource::dataOffset(const Entry& e) const {
    std::uint8_t local[localSize];
    // 0 can stand for failure because data begins at least 30 bytes in, behind its local header.
    if (!bytes_->read(e.localOffset, local, sizeof local) || le32(local) != localSignature) return 0;
    // The lengths come from the local header, since its extra field may differ in length from the
    // directory's.
    const std::uint64_t at = e.localOffset + localSize + le16(local + 26) + le16(local + 28);
    // Bounds the size that load() will read by: size for a stored entry, packedSize for a deflated
    // one.
    const std::uint64_t stored = e.method == 0 ? e.size : e.packedSize;
    if (at > bytes_->size() || stored > bytes_->size() - at) return 0;
    return at;
}

std::string ZipSource::load(const std::string& name, std::int64_t limit, std::vector<std::uint8_t>& data) const {
    data.clear();
    const auto found = files_.find(name);
    if (found == files_.end()) return folders_.count(name) ? "not a regular file" : "missing";
    const Entry& e = found->second;
    if (e.link) return "a symbolic link, which the archive does not follow";
    // Tested on the declared size before memory is set aside; inflating cannot write past that
    // size.
    if (e.size > static_cast<std::uint64_t>(limit)) return "too large";
    if (e.flags & 1) return "encrypted, which the archive does not read";
    if (e.method != 0 && e.method != Z_DEFLATED) return "compressed in a way the archive does not read";
    const std::uint64_t at = dataOffset(e);
    if (at == 0) return damaged;

    data.resize(static_cast<std::size_t>(e.size));
    if (e.method == 0) {
        if (!bytes_->read(at, data.data(), data.size())) return data.clear(), damaged;
    } else {
        z_stream z{};
        // Negative window bits select raw deflate data without a zlib header, as zip holds it.
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return data.clear(), "unreadable";
        std::uint8_t spare = 0;
        // inflate() rejects a null next_out, which an empty vector may give. With avail_out at 0
        // nothing is written to spare.
        z.next_out = data.empty() ? &spare : data.data();
        z.avail_out = static_cast<uInt>(data.size());
        std::uint8_t chunk[1 << 16];
        std::uint64_t left = e.packedSize, from = at;
        int status = Z_OK;
        while (status == Z_OK) {
            if (z.avail_in == 0) {
                const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof chunk));
                // Leaving here keeps status at Z_OK, so an entry whose packed bytes run out counts
                // as damaged below.
                if (count == 0 || !bytes_->read(from, chunk, count)) break;
                from += count;
                left -= count;
                z.next_in = chunk;
                z.avail_in = static_cast<uInt>(count);
            }
            // Z_BUF_ERROR ends the loop too: no room left while the stream goes on (it holds
            // more than the directory says), or no input left before its end.
            status = inflate(&z, Z_NO_FLUSH);
        }
        // The stream must end and also fill the buffer; one that ends early would leave zeros
        // behind its data.
        const bool whole = status == Z_STREAM_END && z.total_out == e.size;
        inflateEnd(&z);
        if (!whole) return data.clear(), damaged;
    }
    const uLong crc = crc32_z(crc32(0L, Z_NULL, 0), data.data(), data.size());
    // Covers stored and inflated data alike, and catches altered bytes that left the size right.
    if (crc != e.crc) return data.clear(), damaged;
    return {};
}

void ZipSource::visit(const std::function<bool(const std::string&, const std::string&)>& visit) const {
    for (const ArchiveProblem& p : problems_)
        if (!visit(p.name, p.reason)) return;
    for (const auto& [name, e] : files_) {
        if (e.link) continue;  // the archive never follows a zip's links
        // Only the local header is tested, so a file given without a reason can still be refused
        // by load(), for its checksum or its method.
        if (!visit(name, dataOffset(e) == 0 ? damaged : "")) return;
    }
}

}  // namespace

// Until FileBytes takes the file over in the last line, each early return after the opening has to
// close it.
std::unique_ptr<ZipBytes> zipBytesOfFile(const std::string& path, std::string& why) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        why = std::strerror(errno);
        return nullptr;
    }
    if (fseeko(file, 0, SEEK_END) != 0) {
        why = "cannot be read";
        std::fclose(file);
        return nullptr;
    }
    const off_t size = ftello(file);
    if (size < 0) {
        why = "cannot be read";
        std::fclose(file);
        return nullptr;
    }
    return std::make_unique<FileBytes>(file, static_cast<std::uint64_t>(size));
}

std::unique_ptr<ZipBytes> zipBytesInMemory(std::vector<std::uint8_t> bytes) {
    return std::make_unique<MemoryBytes>(std::move(bytes));
}

std::unique_ptr<ArchiveStore> openZip(std::unique_ptr<ZipBytes> bytes, std::string& why) {
    // Here why already holds the reason that zipBytesOfFile() gave.
    if (!bytes) return nullptr;
    auto zip = std::make_unique<ZipSource>(std::move(bytes));
    if (!zip->open(why)) return nullptr;
    return zip;
}
