// ls [PREFIX]: the archive's files, optionally only those whose name starts with PREFIX, and
// the entries that could not be listed.

#include "tools/inspect/inspect_command.h"

#include "platform/archive.h"

#include <physfs.h>

#include <algorithm>

namespace {

struct Listing {
    std::vector<std::string> files;
    std::vector<std::string> unlisted;  // entries that would not stat, folders that would not enumerate
};

// The archive is walked here through PhysFS, entry by entry, rather than with Archive::list():
// while symbolic links are refused (zip archives) PhysFS stats every entry as it enumerates a
// folder, and a single damaged entry then fails the whole folder, so one bad file would hide
// all its neighbours. Links are permitted for the walk and each entry is looked at on its own;
// link entries are left out where the archive refuses them, as the show never opens them.
void walk(const std::string& folder, bool linksCount, Listing& out) {
    char** entries = PHYSFS_enumerateFiles(folder.c_str());
    if (!entries) {
        out.unlisted.push_back(folder + "/");
        return;
    }
    for (char** e = entries; *e; ++e) {
        const std::string path = folder.empty() ? std::string(*e) : folder + "/" + *e;
        PHYSFS_Stat st;
        if (!PHYSFS_stat(path.c_str(), &st))
            out.unlisted.push_back(path);
        else if (st.filetype == PHYSFS_FILETYPE_DIRECTORY)
            walk(path, linksCount, out);
        else if (st.filetype != PHYSFS_FILETYPE_SYMLINK || linksCount)
            out.files.push_back(path);
    }
    PHYSFS_freeList(entries);
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

bool listFiles(const InspectRequest& request, InspectReport& report) {
    Listing listing;
    if (archive->isMounted()) {
        const int linksPermitted = PHYSFS_symbolicLinksPermitted();
        PHYSFS_permitSymbolicLinks(1);
        walk("", linksPermitted != 0, listing);
        PHYSFS_permitSymbolicLinks(linksPermitted);
    }
    std::sort(listing.files.begin(), listing.files.end());
    std::sort(listing.unlisted.begin(), listing.unlisted.end());

    InspectReport files = InspectReport::array();
    for (const std::string& name : listing.files)
        if (startsWith(name, request.name)) files.push_back(name);
    report["files"] = std::move(files);

    // A damaged entry matters when it could hold a name with the prefix.
    InspectReport unlisted = InspectReport::array();
    for (const std::string& name : listing.unlisted)
        if (startsWith(name, request.name) || startsWith(request.name, name)) unlisted.push_back(name);
    if (unlisted.empty()) return true;
    report["error"] = std::to_string(unlisted.size()) + (unlisted.size() == 1 ? " entry" : " entries") +
                      " of the archive could not be listed (damaged or unreadable)";
    report["unlisted"] = std::move(unlisted);
    return false;
}

const InspectCommandRegistration registration(
    {"ls", "list the archive's files (those starting with NAME, if given) and any entries that cannot be listed",
     false, &listFiles});

}  // namespace
