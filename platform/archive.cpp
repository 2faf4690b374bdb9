#include "platform/archive.h"

#include "platform/diagnostics.h"

#include <physfs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

Archive* archive = nullptr;

namespace {

bool isSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// PhysicsFS is process-wide; it is initialised on first use and stays up until exit.
bool ensurePhysfs() {
    if (PHYSFS_isInit()) return true;
    return PHYSFS_init(nullptr) != 0;
}

void listInto(const std::string& dir, std::vector<std::string>& out) {
    char** entries = PHYSFS_enumerateFiles(dir.c_str());
    if (!entries) return;
    for (char** e = entries; *e; ++e) {
        std::string path = dir.empty() ? std::string(*e) : dir + "/" + *e;
        PHYSFS_Stat st;
        if (PHYSFS_stat(path.c_str(), &st) && st.filetype == PHYSFS_FILETYPE_DIRECTORY)
            listInto(path, out);
        else
            out.push_back(path);
    }
    PHYSFS_freeList(entries);
}

}  // namespace

Archive::Archive() = default;

Archive::~Archive() { release(); }

void Archive::release() {
    files_.clear();
    unmount();
}

int Archive::mount(const char* path) {
    if (!path || !ensurePhysfs()) return 1;
    unmount();
    unreadable_.clear();
    filesRead_ = 0;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    const bool folder = std::filesystem::is_directory(status);
    if (!folder && !std::filesystem::is_regular_file(status)) return 1;
    // Links are followed only in folders; a zip's link entries stay refused.
    PHYSFS_permitSymbolicLinks(folder ? 1 : 0);
    if (!PHYSFS_mount(path, nullptr, 1)) return 1;
    mountedPath_ = path;
    mountedFolder_ = folder;
    return 0;
}

void Archive::unmount() {
    if (mountedPath_.empty()) return;
    PHYSFS_unmount(mountedPath_.c_str());
    mountedPath_.clear();
    mountedFolder_ = false;
}

int Archive::load(const char* name, std::vector<std::uint8_t>& data, const char** reason) const {
    PHYSFS_Stat st;
    if (!PHYSFS_stat(name, &st)) {
        *reason = "missing";
        return 1;
    }
    // In a folder the file itself is asked, through any link; a zip entry is what its
    // directory says.
    std::error_code error;
    const char* relative = name;
    while (*relative == '/') ++relative;
    const bool regular = mountedFolder_
        ? std::filesystem::is_regular_file(std::filesystem::path(mountedPath_) / relative, error)
        : st.filetype == PHYSFS_FILETYPE_REGULAR;
    if (!regular) {
        *reason = "not a regular file";
        return 1;
    }
    PHYSFS_File* f = PHYSFS_openRead(name);
    if (!f) {
        *reason = "unreadable";
        return 1;
    }
    const PHYSFS_sint64 length = PHYSFS_fileLength(f);
    int result = 0;
    if (length < 0) {
        *reason = "unreadable";
        result = 1;
    } else if (length > maxFileBytes) {
        *reason = "too large";
        result = 1;
    } else {
        data.resize(static_cast<std::size_t>(length));
        if (PHYSFS_readBytes(f, data.data(), static_cast<PHYSFS_uint64>(length)) != length) {
            *reason = "unreadable";
            data = {};
            result = 1;
        }
    }
    PHYSFS_close(f);
    return result;
}

void Archive::remember(const char* name, const char* reason) {
    const bool known = std::any_of(unreadable_.begin(), unreadable_.end(),
                                   [&](const Unreadable& u) { return u.name == name; });
    if (!known) unreadable_.push_back({name, reason});
}

int Archive::open(const char* name, int* handle) {
    if (handle) *handle = -1;
    if (!name || !handle || mountedPath_.empty()) return 1;
    std::vector<std::uint8_t> data;
    const char* reason = "";
    if (load(name, data, &reason) != 0) {
        if (std::strcmp(reason, "too large") == 0)
            showMessage("\"%s\" is larger than %lld MiB and is not read.\n", name,
                        static_cast<long long>(maxFileBytes >> 20));
        remember(name, reason);
        return 1;
    }
    if (data.empty())
        remember(name, "empty");
    else
        ++filesRead_;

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
    std::size_t n = std::min(static_cast<std::size_t>(count), f->data.size() - f->position);
    if (n) std::memcpy(destination, f->data.data() + f->position, n);
    f->position += n;
    return static_cast<int>(n);
}

int Archive::seek(int handle, int offset, int origin) {
    OpenFile* f = file(handle);
    if (!f) return 1;
    long long base = origin == 0 ? 0 : origin == 1 ? static_cast<long long>(f->position)
                   : origin == 2 ? static_cast<long long>(f->data.size()) : -1;
    if (base < 0) return 1;
    long long target = base + offset;
    if (target < 0 || target > static_cast<long long>(f->data.size())) return 1;
    f->position = static_cast<std::size_t>(target);
    return 0;
}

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
    buffer[0] = '\0';
    OpenFile* f = file(handle);
    std::size_t b = 0, e = 0;
    if (!f || !nextToken(*f, &b, &e)) return 1;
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
    std::vector<std::uint8_t> data;
    const char* reason = "";
    for (const std::string& name : list())
        if (load(name.c_str(), data, &reason) == 0 && !data.empty()) return true;
    return false;
}

std::vector<std::string> Archive::list() const {
    std::vector<std::string> names;
    if (mountedPath_.empty()) return names;
    listInto("", names);
    std::sort(names.begin(), names.end());
    return names;
}
