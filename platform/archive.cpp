/*
 * Gives out numbered handles onto files loaded whole from a mounted source, and reads bytes,
 * numbers and words from them. A mount finds the source for a path in a map shared between
 * archives, or opens it. An open asks that source for the complete contents and keeps its own
 * copy, so later reads and seeks do not touch the source. Open handles therefore outlive an
 * unmount and end with close or release. Names that could not be used gather in a list that the
 * next mount of a non-null path starts anew.
 */
#include "platform/archive.h"

#include "platform/diagnostics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

Archive* archive = nullptr;

namespace {

bool isSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Archives that mount the same path share its source: the directory of a large zip is read
// once while any of them holds it.
std::map<std::string, std::weak_ptr<ArchiveStore>>& sharedSources() {
    // Never destroyed: an archive that lives in a static (a fuzzer's, a tool's) unmounts at
    // exit, after function-local statics made later than it are gone.
    static auto* sources = new std::map<std::string, std::weak_ptr<ArchiveStore>>;
    return *sources;
}

// The name as the sources know it: without leading or repeated separators. False for a name
// with a "." or ".." part, which could lead out of a folder.
bool cleanName(const char* name, std::string& clean) {
    clean.clear();
    // For "//a//b/" the first pass adds "a", the second "/b", and the third finds only the
    // trailing separator and adds nothing, which gives "a/b".
    for (const char* p = name; *p;) {
        while (*p == '/') ++p;
        const char* end = p;
        while (*end && *end != '/') ++end;
        const std::string part(p, end);
        if (part == "." || part == "..") return false;
        if (!part.empty()) clean += (clean.empty() ? "" : "/") + part;
        p = end;
    }
    return !clean.empty();
}

// Enough names for the viewer to find the trouble; the rest are counted.
constexpr std::size_t problemsNamed = 10;

void reportOpeningProblems(const std::string& path, const std::vector<ArchiveProblem>& problems) {
    if (problems.empty()) return;
    std::string list;
    for (std::size_t i = 0; i < problems.size() && i < problemsNamed; ++i)
        list += problems[i].name.empty() ? "  " + problems[i].reason + "\n"
                                         : "  \"" + problems[i].name + "\": " + problems[i].reason + "\n";
    // With 12 problems the loop names 10 and this line says "and 2 more".
    if (problems.size() > problemsNamed) list += "  and " + std::to_string(problems.size() - problemsNamed) + " more\n";
    showMessage("Some entries of the data archive \"%s\" cannot be read; the rest is:\n%s", path.c_str(), list.c_str());
}

}  // namespace

Archive::Archive() = default;

Archive::~Archive() { release(); }

void Archive::release() {
    files_.clear();
    unmount();
}

int Archive::mount(const char* path) {
    mountError_.clear();
    if (!path) {
        mountError_ = "no path";
        return 1;
    }
    unreadable_.clear();
    unreadableNames_.clear();
    filesRead_ = 0;
    // Tested before unmount(), which might drop the last hold on the source and have the same
    // directory read again.
    if (source_ && mountedPath_ == path) return 0;
    unmount();
    // Looking up a new path creates an empty slot, so a failed opening has to erase it again.
    std::weak_ptr<ArchiveStore>& slot = sharedSources()[path];
    std::shared_ptr<ArchiveStore> source = slot.lock();
    const bool fresh = !source;
    if (fresh) {
        source = openArchiveStore(path, mountError_);
        if (!source) {
            sharedSources().erase(path);
            if (mountError_.empty()) mountError_ = "it cannot be read";
            return 1;
        }
        slot = source;
    }
    source_ = std::move(source);
    mountedPath_ = path;
    // A source that another archive already holds was reported when it was first opened, so it is
    // not reported again.
    if (fresh) reportOpeningProblems(mountedPath_, source_->openingProblems());
    return 0;
}

void Archive::unmount() {
    if (!source_) return;
    // Our own reference goes first: expired() below could not be true while this archive still
    // held the source.
    source_.reset();
    auto shared = sharedSources().find(mountedPath_);
    if (shared != sharedSources().end() && shared->second.expired()) sharedSources().erase(shared);
    mountedPath_.clear();
}

std::string Archive::load(const char* name, std::vector<std::uint8_t>& data) const {
    data.clear();
    std::string clean;
    if (!source_) return "missing";
    if (!cleanName(name, clean)) return "missing";
    return source_->load(clean, maxFileBytes, data);
}

void Archive::remember(const std::string& name, const std::string& reason) {
    // The set tells whether the name is new and the vector keeps the order; a later reason for the
    // same name is dropped.
    if (unreadableNames_.insert(name).second) unreadable_.push_back({name, reason});
}

void Archive::refuse(const char* name, const char* reason) {
    if (name && reason) remember(name, reason);
}

int Archive::open(const char* name, int* handle) {
    if (handle) *handle = -1;
    if (!name || !handle || mountedPath_.empty()) return 1;
    std::vector<std::uint8_t> data;
    // Named once, in unreadable(), whatever the reason: whoever reports that list says why.
    if (const std::string reason = load(name, data); !reason.empty()) {
        remember(name, reason);
        return 1;
    }
    // An empty file still gets a handle and a result of 0; it is only listed and left out of the
    // count.
    if (data.empty())
        remember(name, "empty");
    else
        ++filesRead_;

    // The lowest free slot is reused: with 0, 1 and 2 given out and 1 closed, the next open
    // returns 1. Closed slots stay in place, since erasing one would shift the handles after it.
    auto slot = std::find_if(files_.begin(), files_.end(), [](const OpenFile& o) { return !o.used; });
    if (slot == files_.end()) slot = files_.insert(files_.end(), OpenFile{});
    slot->used = true;
    slot->data = std::move(data);
    slot->position = 0;
    *handle = static_cast<int>(slot - files_.begin());
    return 0;
}

int Archive::openWhole(const char* name, int* handle, const std::uint8_t** contents) {
    if (contents) *contents = nullptr;
    if (!contents) return 1;
    int result = open(name, handle);
    // The pointer survives later opens: when files_ grows its elements are moved, and their
    // buffers stay where they are. For an empty file it may be null although the result is 0.
    if (result == 0) *contents = files_[static_cast<std::size_t>(*handle)].data.data();
    return result;
}

void Archive::close(int handle) {
    if (OpenFile* f = file(handle)) {
        f->used = false;
        f->data = {};
        f->position = 0;
    }
}

// A negative handle, one past the last slot and a closed one all give null. The pointer holds only
// until open() adds a slot, which may move the elements.
Archive::OpenFile* Archive::file(int handle) {
    if (handle < 0 || static_cast<std::size_t>(handle) >= files_.size()) return nullptr;
    OpenFile& f = files_[static_cast<std::size_t>(handle)];
    return f.used ? &f : nullptr;
}

const Archive::OpenFile* Archive::file(int handle) const {
    return const_cast<Archive*>(this)->file(handle);
}

int Archive::read(int handle, int count, void* destination) {
    OpenFile* f = file(handle);
    if (!f || count <= 0 || !destination) return 0;
    // seek() and nextToken() keep the position within the size, so the subtraction cannot wrap. A
    // 10-byte file at position 8, asked for 5 bytes, delivers 2.
    std::size_t n = std::min(static_cast<std::size_t>(count), f->data.size() - f->position);
    if (n) std::memcpy(destination, f->data.data() + f->position, n);
    f->position += n;
    return static_cast<int>(n);
}

int Archive::seek(int handle, int offset, int origin) {
    OpenFile* f = file(handle);
    if (!f) return 1;
    // An unknown origin becomes -1 and is refused below. The sum is made in long long so that it
    // cannot overflow: origin 2 with offset -10 in a 100-byte file gives 90.
    long long base = origin == 0 ? 0 : origin == 1 ? static_cast<long long>(f->position)
                   : origin == 2 ? static_cast<long long>(f->data.size()) : -1;
    if (base < 0) return 1;
    long long target = base + offset;
    if (target < 0 || target > static_cast<long long>(f->data.size())) return 1;
    f->position = static_cast<std::size_t>(target);
    return 0;
}

// For " 12 ab" at position 0 the token is [1, 3) and the position ends at 4, where "ab" starts.
// The position moves even when the caller then rejects the token.
bool Archive::nextToken(OpenFile& f, std::size_t* begin, std::size_t* end) {
    const std::size_t n = f.data.size();
    std::size_t p = f.position;
    while (p < n && isSpace(f.data[p])) ++p;
    *begin = p;
    while (p < n && !isSpace(f.data[p])) ++p;
    *end = p;
    while (p < n && isSpace(f.data[p])) ++p;
    f.position = p;
    return *end > *begin;
}

bool Archive::nextTokenText(int handle, char* text, std::size_t capacity) {
    OpenFile* f = file(handle);
    std::size_t b = 0, e = 0;
    // A token needs room for its NUL, so 63 characters are the most that fit in 64. A longer one
    // is already consumed here, and text stays unwritten.
    if (!f || !nextToken(*f, &b, &e) || e - b >= capacity) return false;
    std::memcpy(text, f->data.data() + b, e - b);
    text[e - b] = '\0';
    return true;
}

namespace {

// Stores the number the token starts with ("12abc" reads 12, like scanf); a token that
// does not start with one, or no token at all, stores 0 and gives nonzero.
template <typename T, typename Parse>
int storeNumber(bool haveToken, const char* text, T* value, Parse parse) {
    char* stop = nullptr;
    T v{};
    bool ok = haveToken;
    // Without a token the text was never written, so it must not be parsed.
    if (ok) {
        v = parse(text, &stop);
        ok = stop != text;
    }
    if (value) *value = ok ? v : T{};
    return ok ? 0 : 1;
}

}  // namespace

int Archive::readInt(int handle, int* value) {
    char text[64];
    return storeNumber(nextTokenText(handle, text, sizeof text), text, value, [](const char* s, char** stop) {
        // Clamped because long may be wider than int: "3000000000" stores 2147483647.
        return static_cast<int>(std::clamp<long>(std::strtol(s, stop, 10), INT32_MIN, INT32_MAX));
    });
}

int Archive::readFloat(int handle, float* value) {
    char text[64];
    return storeNumber(nextTokenText(handle, text, sizeof text), text, value,
                       [](const char* s, char** stop) { return std::strtof(s, stop); });
}

int Archive::readDouble(int handle, double* value) {
    char text[64];
    return storeNumber(nextTokenText(handle, text, sizeof text), text, value,
                       [](const char* s, char** stop) { return std::strtod(s, stop); });
}

int Archive::readWord(int handle, char* buffer, std::size_t capacity) {
    if (!buffer || capacity == 0) return 1;
    // Emptied first, so a bad handle or a missing token leaves a valid empty string.
    buffer[0] = '\0';
    OpenFile* f = file(handle);
    std::size_t b = 0, e = 0;
    if (!f || !nextToken(*f, &b, &e)) return 1;
    // With capacity 4, "hello" becomes "hel", and the next read starts after the whole token.
    std::size_t len = std::min(e - b, capacity - 1);
    std::memcpy(buffer, f->data.data() + b, len);
    buffer[len] = '\0';
    return 0;
}

int Archive::atEnd(int handle) const {
    const OpenFile* f = file(handle);
    return !f || f->position >= f->data.size();
}

int Archive::size(int handle) const {
    const OpenFile* f = file(handle);
    return f ? static_cast<int>(f->data.size()) : 0;
}

bool Archive::holdsReadableFile() const {
    if (!source_) return false;
    bool found = false;
    std::vector<std::uint8_t> data;
    source_->visit([&](const std::string& path, const std::string& reason) {
        // Loads the entry in full, since a listed file can still fail to load. Going past open()
        // leaves unreadable() and filesRead() as they were.
        found = reason.empty() && source_->load(path, maxFileBytes, data).empty() && !data.empty();
        return !found;
    });
    return found;
}

Archive::Listing Archive::walk() const {
    Listing out;
    if (!source_) return out;
    source_->visit([&](const std::string& path, const std::string& reason) {
        if (reason.empty())
            out.files.push_back(path);
        else
            out.unlisted.push_back({path, reason});
        return true;
    });
    std::sort(out.files.begin(), out.files.end());
    std::sort(out.unlisted.begin(), out.unlisted.end(),
              [](const Unreadable& a, const Unreadable& b) { return a.name < b.name; });
    return out;
}

std::vector<std::string> Archive::list() const { return walk().files; }
