#pragma once
// Runs the built inspector on an archive folder and returns what it prints on standard
// output; its exit status goes to *status (as pclose gives it). Standard error is dropped
// unless other redirections are given ("2>&1" to read it as well).

#include <cstdio>
#include <filesystem>
#include <string>

inline std::string runInspectTool(const std::filesystem::path& data, const std::string& arguments, int* status,
                                  const std::string& redirections = "2>/dev/null") {
    const std::string command =
        std::string(QUORVEL_INSPECT_TOOL) + " --data " + data.string() + " " + arguments + " " + redirections;
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
    *status = pipe ? pclose(pipe) : -1;
    return out;
}
