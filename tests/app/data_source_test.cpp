// Runs the program on data sources that are missing, unreadable or not the show's, and checks
// that the viewer is told and the exit status says so.

#include "tests/platform/archive_zip_writer.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_mp3.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

class DataSource : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::filesystem::path(QUORVEL_BUILD_DIR) / "quorvel";
        ASSERT_TRUE(std::filesystem::exists(program));
    }

    // A timedemo of a few frames on the data; the exit status, standard error in errors.
    // `timeout` bounds a run that would otherwise wait forever.
    int play(const std::filesystem::path& data) {
        const auto errorFile = dir.path() / "stderr.txt";
        const std::string command = "timeout 60 " + program.string() + " --timedemo --step 60000 --data '" +
                                    data.string() + "' >/dev/null 2>'" + errorFile.string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream in(errorFile);
        std::stringstream s;
        s << in.rdbuf();
        errors = s.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
        return n;
    }

    TempDir dir;
    std::filesystem::path program;
    std::string errors;
};

TEST_F(DataSource, DataWithoutAnyReadableFileIsRefused) {
    std::filesystem::create_directories(dir.path() / "empty");
    dir.write("zero/quorvel.mp3", "");
    dir.write("zero/textures/Loading.jpg", "");
    dir.write("no-entries.vfs", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"empty", "holds no file that can be read"},
        {"zero", "holds no file that can be read"},
        {"no-entries.vfs", ""},  // refused as an archive or as empty; either is an error
    };
    for (const Case& c : cases) {
        EXPECT_EQ(play(dir.path() / c.source), 1) << c.source << "\n" << errors;
        EXPECT_NE(errors.find(c.source), std::string::npos) << errors;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

TEST_F(DataSource, DataHoldingNoneOfTheShowsFilesIsAnError) {
    dir.write("other/readme.txt", "the holiday photos");
    EXPECT_EQ(play(dir.path() / "other"), 1) << errors;
    EXPECT_NE(errors.find("none of the show's files"), std::string::npos) << errors;
}

TEST_F(DataSource, AFifoIsRefusedBeforeAnythingWaitsOnIt) {
    const auto fifo = dir.path() / "data.vfs";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(play(fifo), 1) << errors;
    EXPECT_NE(errors.find("neither a file nor a folder"), std::string::npos) << errors;
}

TEST_F(DataSource, HeadlessRunsListEveryFileTheyCouldNotReadOnce) {
    const std::vector<std::uint8_t> mp3 = encodeTestMp3(4410);
    dir.write("data/quorvel.mp3", std::string(mp3.begin(), mp3.end()));
    dir.write("data/textures/Loading.jpg", "");
    EXPECT_EQ(play(dir.path() / "data"), 0) << errors;
    EXPECT_EQ(count(errors, "cannot read textures/Loading.jpg (empty)"), 1) << errors;
    // The show asks for many more; each missing one is listed, none twice.
    EXPECT_GT(count(errors, "(missing)"), 10) << errors;
    std::istringstream lines(errors);
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("quorvel: cannot read ", 0) == 0) EXPECT_TRUE(seen.insert(line).second) << line;
    }
    EXPECT_EQ(errors.find("quorvel.mp3"), std::string::npos) << errors;
}

TEST_F(DataSource, ASoundtrackThatCannotBePlayedIsToldAndTheShowStillPlays) {
    dir.write("junk/quorvel.mp3", std::string(5000, 'Z'));
    dir.write("junk/textures/Loading.jpg", "not really a picture");
    EXPECT_EQ(play(dir.path() / "junk"), 0) << errors;
    EXPECT_NE(errors.find("\"quorvel.mp3\" cannot be decoded"), std::string::npos) << errors;

    dir.write("silent/textures/Loading.jpg", "not really a picture");
    EXPECT_EQ(play(dir.path() / "silent"), 0) << errors;
    EXPECT_NE(errors.find("\"quorvel.mp3\" cannot be read"), std::string::npos) << errors;
}

// A zip that cannot be opened says why; one whose directory names an entry twice plays with
// the first and names the other.
TEST_F(DataSource, AnArchiveSaysWhyItCannotBeOpenedOrWhatItCannotRead) {
    dir.write("garbage.vfs", std::string(300, 'g'));
    EXPECT_EQ(play(dir.path() / "garbage.vfs"), 1) << errors;
    EXPECT_NE(errors.find("Cannot open the data archive \"" + (dir.path() / "garbage.vfs").string() +
                          "\": not a zip archive (no end record of a zip's directory)."),
              std::string::npos)
        << errors;

    const std::vector<std::uint8_t> mp3 = encodeTestMp3(4410);
    const std::string music(mp3.begin(), mp3.end());
    dir.write("twice.vfs", zipfix::zipOf({{"quorvel.mp3", music}, {"quorvel.mp3", "second"}}));
    EXPECT_EQ(play(dir.path() / "twice.vfs"), 0) << errors;
    EXPECT_EQ(count(errors, "\"quorvel.mp3\": a second entry of this name (the first is read)"), 1) << errors;
    EXPECT_EQ(errors.find("cannot be decoded"), std::string::npos) << errors;
}

}  // namespace
