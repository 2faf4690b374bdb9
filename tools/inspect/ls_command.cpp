// ls [PREFIX]: the archive's files, optionally only those whose name starts with PREFIX, and
// the entries that could not be listed.

#include "tools/inspect/inspect_command.h"

#include "platform/archive.h"

namespace {

bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

bool listFiles(const InspectRequest& request, InspectReport& report) {
    const Archive::Listing listing = archive->walk();

    InspectReport files = InspectReport::array();
    for (const std::string& name : listing.files)
        if (startsWith(name, request.name)) files.push_back(name);
    report["files"] = std::move(files);

    // A damaged entry matters when it could hold a name with the prefix.
    InspectReport unlisted = InspectReport::array(), reasons = InspectReport::array();
    for (const Archive::Unreadable& entry : listing.unlisted)
        if (startsWith(entry.name, request.name) || startsWith(request.name, entry.name)) {
            unlisted.push_back(entry.name);
            reasons.push_back(entry.reason);
        }
    if (unlisted.empty()) return true;
    report["error"] = std::to_string(unlisted.size()) + (unlisted.size() == 1 ? " entry" : " entries") +
                      " of the archive could not be listed (\"reasons\" says why, in the same order)";
    report["unlisted"] = std::move(unlisted);
    report["reasons"] = std::move(reasons);
    return false;
}

const InspectCommandRegistration registration(
    {"ls", "list the archive's files (those starting with NAME, if given) and any entries that cannot be listed",
     false, &listFiles});

}  // namespace
