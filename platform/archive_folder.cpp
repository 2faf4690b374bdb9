// The sources on disk: a plain folder, read through std::filesystem and POSIX, or a zip file.
// A build without a file system of its own (the browser's) leaves this file out.

#include "platform/archive_store.h"
#include "platform/archive_zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

const char* const danglingLink = "a link that leads nowhere";

fs::path realFolder(const fs::path& path) {
    std::error_code error;
    fs::path real = fs::canonical(path, error);
    return error ? path : real;
}

bool isDanglingLink(const fs::path& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0 &&
           (errno == ENOENT || errno == ENOTDIR || errno == ELOOP);
}

class FolderSource : public ArchiveStore {
public:
    explicit FolderSource(fs::path root) : root_(std::move(root)) {}

    std::string load(const std::string& name, std::int64_t limit, std::vector<std::uint8_t>& data) const override {
        data.clear();
        const fs::path path = root_ / name;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            if (isDanglingLink(path)) return danglingLink;
            return errno == ENOENT || errno == ENOTDIR ? "missing" : "unreadable";
        }
        if (!S_ISREG(st.st_mode)) return "not a regular file";
        if (st.st_size > limit) return "too large";
        // Not blocking, and asked again once open: what was a file a moment ago may since
        // have become a FIFO, whose open would wait for a writer that never comes.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return "unreadable";
        std::string reason;
        if (::fstat(fd, &st) != 0)
            reason = "unreadable";
        else if (!S_ISREG(st.st_mode))
            reason = "not a regular file";
        else if (st.st_size > limit)
            reason = "too large";
        if (reason.empty()) {
            data.resize(static_cast<std::size_t>(st.st_size));
            std::size_t done = 0;
            while (done < data.size()) {
                const ssize_t n = ::read(fd, data.data() + done, data.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            // A file cut short while it was read keeps what was there.
            data.resize(done);
        }
        ::close(fd);
        if (!reason.empty()) data.clear();
        return reason;
    }

    void visit(const std::function<bool(const std::string&, const std::string&)>& visit) const override {
        struct Folder {
            std::string path;
            // The real folders it lies in, itself included: a link back to one of them would
            // be walked without end.
            std::vector<fs::path> within;
        };
        std::vector<Folder> pending{{"", {realFolder(root_)}}};
        std::vector<std::string> names;
        bool going = true;
        while (going && !pending.empty()) {
            const Folder folder = std::move(pending.back());
            pending.pop_back();
            names.clear();
            std::error_code error;
            for (fs::directory_iterator i(root_ / folder.path, error), end; !error && i != end; i.increment(error))
                names.push_back(i->path().filename().string());
            if (error) {
                going = visit(folder.path + "/", "unreadable");
                continue;
            }
            for (std::size_t i = 0; going && i < names.size(); ++i) {
                const std::string path = folder.path.empty() ? names[i] : folder.path + "/" + names[i];
                const fs::path onDisk = root_ / path;
                struct stat st;
                if (::stat(onDisk.c_str(), &st) != 0) {
                    going = visit(path, isDanglingLink(onDisk) ? danglingLink : "unreadable");
                    continue;
                }
                // Links to folders are followed as an open would follow them, each real folder once.
                if (S_ISDIR(st.st_mode)) {
                    Folder inner{path, folder.within};
                    inner.within.push_back(realFolder(onDisk));
                    if (std::find(folder.within.begin(), folder.within.end(), inner.within.back()) ==
                        folder.within.end())
                        pending.push_back(std::move(inner));
                    continue;
                }
                going = visit(path, "");
            }
        }
    }

private:
    fs::path root_;
};

}  // namespace

std::unique_ptr<ArchiveStore> openArchiveStore(const std::string& path, std::string& why) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) return std::make_unique<FolderSource>(path);
    if (!fs::exists(status)) {
        why = isDanglingLink(path) ? danglingLink : "it does not exist";
        return nullptr;
    }
    // Opening a FIFO or a device would block or never end.
    if (!fs::is_regular_file(status)) {
        why = "it is neither a file nor a folder";
        return nullptr;
    }
    return openZip(zipBytesOfFile(path, why), why);
}
