#pragma once
// Where the show's archive is looked for. A named archive is used as named; otherwise the
// working folder comes first, as it always has for a player unpacked next to its data, then
// the copy installed with the program: <prefix>/bin/quorvel reads
// <prefix>/share/quorvel/data.vfs, found from the program's own folder, so a prefix that is
// moved as a whole keeps working.

#include <functional>
#include <optional>
#include <string>

struct DataCandidates {
    std::optional<std::string> given;  // --data: taken as written, whether it exists or not
    std::string local = "data.vfs";    // in the working folder
    std::string installed;             // empty when the program's folder is unknown
};

// The given path; else the local one if it exists; else the installed one if it exists;
// else the local name, so the message about a missing archive names what was looked for.
std::string chooseDataPath(const DataCandidates& candidates, const std::function<bool(const std::string&)>& exists);

// The installed archive for a program in `programFolder` (with or without a trailing
// slash): `relativePath` taken from that folder and made lexically normal. Empty for an
// empty folder.
std::string installedDataPath(const std::string& programFolder, const std::string& relativePath);

// chooseDataPath on this machine: the program's folder as the system reports it, the
// installed layout this build was configured with, existence from the file system.
std::string locateDataPath(const std::optional<std::string>& given);
