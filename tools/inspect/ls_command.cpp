// ls [PREFIX]: the archive's files, optionally only those whose name starts with PREFIX.

#include "tools/inspect/inspect_command.h"

#include "platform/archive.h"

namespace {

bool listFiles(const InspectRequest& request, InspectReport& report) {
    InspectReport files = InspectReport::array();
    for (const std::string& name : archive->list())
        if (name.compare(0, request.name.size(), request.name) == 0) files.push_back(name);
    report["files"] = std::move(files);
    return true;
}

const InspectCommandRegistration registration({"ls", "list the archive's files (those starting with NAME, if given)",
                                               false, &listFiles});

}  // namespace
