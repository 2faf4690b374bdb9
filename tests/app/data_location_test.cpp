/*
 * Checks how the path of the data archive is found. installedDataPath derives a candidate from the
 * program's folder, and chooseDataPath picks between a given path, the local name and that
 * candidate. The test for existence is passed in as a function, so no real files are needed.
 */
#include "app/data_location.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace {

TEST(DataLocation, TakesTheFirstCandidateThatApplies) {
    const std::string local = "data.vfs", installed = "/opt/q/share/quorvel/data.vfs";
    struct Case {
        const char* name;
        // An empty optional means that no path was given. A given path wins even if it does not
        // exist.
        std::optional<std::string> given;
        std::set<std::string> existing;
        std::string installedPath;
        std::string expected;
    };
    const Case cases[] = {
        {"given, even when missing and both others exist", "mine.vfs", {local, installed}, installed, "mine.vfs"},
        {"given as the local name while only the installed one exists", "data.vfs", {installed}, installed,
         "data.vfs"},
        {"local before installed", std::nullopt, {local, installed}, installed, local},
        {"local alone", std::nullopt, {local}, installed, local},
        {"installed when there is no local file", std::nullopt, {installed}, installed, installed},
        {"none: the local name, for the message", std::nullopt, {}, installed, local},
        {"program folder unknown", std::nullopt, {""}, "", local},
    };
    for (const Case& c : cases) {
        DataCandidates candidates;
        candidates.given = c.given;
        candidates.installed = c.installedPath;
        // Stands in for the file system: a path exists if the row lists it. The last row lists the
        // empty path to show that an unknown installed location is still passed over.
        const auto exists = [&](const std::string& path) { return c.existing.count(path) != 0; };
        EXPECT_EQ(chooseDataPath(candidates, exists), c.expected) << c.name;
    }
}

TEST(DataLocation, InstalledArchiveIsFoundFromTheProgramFolder) {
    const std::string relative = "../share/quorvel/data.vfs";
    struct Case {
        std::string folder, relative, expected;
    };
    const Case cases[] = {
        {"/usr/bin/", relative, "/usr/share/quorvel/data.vfs"},  // as SDL reports it
        {"/usr/bin", relative, "/usr/share/quorvel/data.vfs"},
        {"/home/me/q/bin/", relative, "/home/me/q/share/quorvel/data.vfs"},
        {"/usr/games/", "../share/games/quorvel/data.vfs", "/usr/share/games/quorvel/data.vfs"},
        {"/opt/q/bin/", "/srv/quorvel/data.vfs", "/srv/quorvel/data.vfs"},  // a data folder outside the prefix
        {"", relative, ""},
    };
    // From /usr/bin the ".." removes "bin", giving /usr/share/quorvel/data.vfs with or without a
    // final slash. An absolute second path replaces the folder, and an empty folder gives an empty
    // result.
    for (const Case& c : cases) EXPECT_EQ(installedDataPath(c.folder, c.relative), c.expected) << c.folder;
}

}  // namespace
