#include "app/data_location.h"

#include <SDL2/SDL.h>

#include <filesystem>
#include <memory>
#include <system_error>

// The archive's place relative to the installed program, from the install layout the build
// was configured with (bin/ and share/ by default).
#ifndef QUORVEL_INSTALLED_DATA
#define QUORVEL_INSTALLED_DATA "../share/quorvel/data.vfs"
#endif

std::string chooseDataPath(const DataCandidates& candidates, const std::function<bool(const std::string&)>& exists) {
    if (candidates.given) return *candidates.given;
    if (exists(candidates.local)) return candidates.local;
    if (!candidates.installed.empty() && exists(candidates.installed)) return candidates.installed;
    return candidates.local;
}

std::string installedDataPath(const std::string& programFolder, const std::string& relativePath) {
    if (programFolder.empty()) return {};
    std::filesystem::path folder(programFolder);
    if (!folder.has_filename()) folder = folder.parent_path();  // "/usr/bin/" names the folder "/usr/bin"
    return (folder / relativePath).lexically_normal().string();
}

std::string locateDataPath(const std::optional<std::string>& given) {
    DataCandidates candidates;
    candidates.given = given;
    if (!given) {
        // SDL reads the program's resolved path (/proc/self/exe on Linux); it needs no SDL_Init.
        const std::unique_ptr<char, decltype(&SDL_free)> base(SDL_GetBasePath(), &SDL_free);
        if (base) candidates.installed = installedDataPath(base.get(), QUORVEL_INSTALLED_DATA);
    }
    return chooseDataPath(candidates, [](const std::string& path) {
        std::error_code error;
        return std::filesystem::exists(path, error);
    });
}
