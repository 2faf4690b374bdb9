#include "platform/archive.h"

#include "platform/diagnostics.h"

#include <physfs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

Archive* archive = nullptr;

namespace {

bool isSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// PhysicsFS is process-wide; it is initialised on first use and stays up until exit.
bool ensurePhysfs() {
    if (PHYSFS_isInit()) return true;
    return PHYSFS_init(nullptr) != 0;
}

// PhysicsFS has one search path for the process, so archives that mount the same path share
// its mount: how many of them hold each path.
std::map<std::string, int>& mountHolders() {
    // Never destroyed: an archive that lives in a static (a fuzzer's, a tool's) unmounts at
    // exit, after function-local statics made later than it are gone.
    static auto* holders = new std::map<std::string, int>;
    return *holders;
}

PHYSFS_EnumerateCallbackResult collectName(void* names, const char*, const char* name) {
    static_cast<std::vector<std::string>*>(names)->emplace_back(name);
    return PHYSFS_ENUM_OK;
}

// The names in a folder of the source, unsorted. PHYSFS_enumerateFiles would keep its list
// sorted by inserting each name in place, which is quadratic in a folder of many entries. On
// disk the folder itself is asked: PhysicsFS lists nothing behind a link to a folder, though
// it opens the files there.
bool namesIn(const std::string& mountedPath, bool onDisk, const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    if (!onDisk) return PHYSFS_enumerate(folder.c_str(), &collectName, &names) != 0;
    std::error_code error;
    for (std::filesystem::directory_iterator i(std::filesystem::path(mountedPath) / folder, error), end;
         !error && i != end; i.increment(error))
        names.push_back(i->path().filename().string());
    return !error;
}

std::filesystem::path realFolder(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path real = std::filesystem::canonical(path, error);
    return error ? path : real;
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
    unreadable_.clear();
    unreadableNames_.clear();
    filesRead_ = 0;
    if (!mountedPath_.empty() && mountedPath_ == path) return 0;
    unmount();
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    const bool folder = std::filesystem::is_directory(status);
    if (!folder && !std::filesystem::is_regular_file(status)) return 1;
    // Links are followed only in folders; a zip's link entries stay refused.
    PHYSFS_permitSymbolicLinks(folder ? 1 : 0);
    int& holders = mountHolders()[path];
    if (holders == 0 && !PHYSFS_mount(path, nullptr, 1)) {
        mountHolders().erase(path);
        return 1;
    }
    ++holders;
    mountedPath_ = path;
    mountedFolder_ = folder;
    return 0;
}

void Archive::unmount() {
    if (mountedPath_.empty()) return;
    auto holders = mountHolders().find(mountedPath_);
    if (holders != mountHolders().end() && --holders->second == 0) {
        PHYSFS_unmount(mountedPath_.c_str());
        mountHolders().erase(holders);
    }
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
    if (unreadableNames_.insert(name).second) unreadable_.push_back({name, reason});
}

void Archive::refuse(const char* name, const char* reason) {
    if (name && reason) remember(name, reason);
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
    bool found = false;
    std::vector<std::uint8_t> data;
    const char* reason = "";
    visitEntries([&](const std::string& path, bool listed) {
        found = listed && load(path.c_str(), data, &reason) == 0 && !data.empty();
        return !found;
    });
    return found;
}

Archive::Listing Archive::walk() const {
    Listing out;
    visitEntries([&](const std::string& path, bool listed) {
        (listed ? out.files : out.unlisted).push_back(path);
        return true;
    });
    std::sort(out.files.begin(), out.files.end());
    std::sort(out.unlisted.begin(), out.unlisted.end());
    return out;
}

void Archive::visitEntries(const std::function<bool(const std::string&, bool)>& visit) const {
    if (mountedPath_.empty()) return;
    // While links are refused PhysicsFS stats every entry as it enumerates a folder, and one
    // damaged entry then fails the whole folder. Links are permitted for the walk and each
    // entry is looked at on its own.
    const int linksPermitted = PHYSFS_symbolicLinksPermitted();
    PHYSFS_permitSymbolicLinks(1);

    struct Folder {
        std::string path;
        // The real folders it lies in, itself included (folder sources only): a link back
        // to one of them would be walked without end.
        std::vector<std::filesystem::path> within;
    };
    std::vector<Folder> pending{{"", {}}};
    if (mountedFolder_) pending.back().within.push_back(realFolder(mountedPath_));
    std::vector<std::string> names;
    bool going = true;
    while (going && !pending.empty()) {
        const Folder folder = std::move(pending.back());
        pending.pop_back();
        if (!namesIn(mountedPath_, mountedFolder_, folder.path, names)) {
            going = visit(folder.path + "/", false);
            continue;
        }
        for (std::size_t i = 0; going && i < names.size(); ++i) {
            const std::string& name = names[i];
            const std::string path = folder.path.empty() ? name : folder.path + "/" + name;
            // PhysicsFS drops repeated separators from a name it looks up, so a zip entry
            // "a//b" sits in a folder named "" that stands for "a" itself: no open reaches it,
            // and walking into it would never end. It is named "a//".
            if (name.empty() || name == "." || name == "..") {
                going = visit(name.empty() ? path + "/" : path, false);
                continue;
            }
            PHYSFS_Stat st;
            if (!PHYSFS_stat(path.c_str(), &st)) {
                going = visit(path, false);
                continue;
            }
            if (st.filetype == PHYSFS_FILETYPE_DIRECTORY && !mountedFolder_) {
                pending.push_back({path, {}});
                continue;
            }
            // Opens follow a folder's links; a zip's link entries are refused and never opened.
            if (st.filetype == PHYSFS_FILETYPE_SYMLINK && !mountedFolder_) continue;
            const std::filesystem::path onDisk = std::filesystem::path(mountedPath_) / path;
            std::error_code error;
            if (mountedFolder_ && std::filesystem::is_directory(onDisk, error)) {
                Folder inner{path, folder.within};
                inner.within.push_back(realFolder(onDisk));
                if (std::find(folder.within.begin(), folder.within.end(), inner.within.back()) == folder.within.end())
                    pending.push_back(std::move(inner));
                continue;
            }
            going = visit(path, true);
        }
    }
    PHYSFS_permitSymbolicLinks(linksPermitted);
}

std::vector<std::string> Archive::list() const { return walk().files; }
