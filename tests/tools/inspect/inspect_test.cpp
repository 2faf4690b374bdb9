// The inspector's commands, run through its command table and as the command-line tool.

#include "tools/inspect/inspect_command.h"

#include "tests/lwo/lwob_bytes.h"
#include "tests/support/scoped_override.h"
#include "tests/texture/picture_fixtures.h"
#include "tests/tools/inspect/inspect_tool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

// Drives the inspector's commands in two ways: through the command table inside the test process,
// where the report is read as data, and as the built tool started by a shell, where exit status
// and printed text count. Table runs go through one helper that fills a request and returns the
// report. They act on the archive then in place, which is either a fixture folder or a zip
// assembled here byte by byte and swapped in for the global archive. Two further tests hand
// reports straight to the text formatter, with no archive at all.
InspectReport run(const char* command, const std::string& name, int maxTextureSize = 512, bool* ok = nullptr) {
    const InspectCommand* c = findInspectCommand(command);
    // An ASSERT would not compile in a function that returns a value, so this check does not stop
    // the run; the test of `c` below keeps a null command from being called and counts it as a
    // failure.
    EXPECT_NE(c, nullptr) << command;
    InspectReport report = InspectReport::object();
    InspectRequest request;
    request.name = name;
    request.maxTextureSize = maxTextureSize;
    const bool result = c && c->run(request, report);
    if (ok) *ok = result;
    return report;
}

}  // namespace

TEST(Inspect, ListsTheArchiveOptionallyByPrefix) {
    fixtures::TestArchive files;
    files.write("textures/a.jpg", "x");
    files.write("textures/b.png", "x");
    files.write("scenes/s.lws", "x");
    // The scene is written last yet expected first: the list is compared in name order, not in
    // order of writing.
    EXPECT_EQ(run("ls", "")["files"], (InspectReport{"scenes/s.lws", "textures/a.jpg", "textures/b.png"}));
    EXPECT_EQ(run("ls", "textures/")["files"], (InspectReport{"textures/a.jpg", "textures/b.png"}));
    EXPECT_TRUE(run("ls", "nothing/")["files"].empty());
}

// A zip of stored entries, written by hand so a test can damage one entry's local header.
class StoredZip {
public:
    // Names are kept exactly as given, with no tidying of slashes, and in the order added. bytes()
    // does not change the entries, so one zip can be written out several times with different
    // damage.
    void add(const std::string& name, const std::string& data) { entries_.push_back({name, data}); }
    // The bytes, with the local header signature of the entry named `damaged` overwritten.
    std::string bytes(const std::string& damaged) const {
        // `out` gathers the local headers with their data while `directory` gathers the central
        // records, which must follow all of them.
        std::string out, directory;
        for (const Entry& e : entries_) {
            // Where this entry's local header will start, so it must be taken before anything is
            // appended. A header is 30 bytes plus name and data: "a.txt" with its 14 bytes of data
            // takes 49, which puts the next entry at 49.
            const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
            const std::uint32_t crc = crc32(e.data), size = static_cast<std::uint32_t>(e.data.size());
            const auto nameSize = static_cast<std::uint16_t>(e.name.size());
            // The replacement is as long as the signature, so the later offsets still hold. The
            // central directory keeps naming the entry, so a reader learns of it but finds no
            // valid header at its offset.
            out += e.name == damaged ? std::string("XXXX") : le32(0x04034b50);
            // Method 0 means stored, which is why the compressed and the plain size are the same
            // number.
            out += le16(20) + le16(0) + le16(0) + le16(0) + le16(0x21) + le32(crc) + le32(size) + le32(size) +
                   le16(nameSize) + le16(0) + e.name + e.data;
            // The central record repeats checksum and sizes and adds the offset of the local
            // header. It is written intact for the damaged entry too.
            directory += le32(0x02014b50) + le16(20) + le16(20) + le16(0) + le16(0) + le16(0) + le16(0x21) +
                         le32(crc) + le32(size) + le32(size) + le16(nameSize) + le16(0) + le16(0) + le16(0) +
                         le16(0) + le32(0) + le32(offset) + e.name;
        }
        const auto count = static_cast<std::uint16_t>(entries_.size());
        // Taken before the directory is appended, since the end record must give the position
        // where the directory begins.
        const auto directoryAt = static_cast<std::uint32_t>(out.size());
        out += directory;
        // The count appears twice, once for this disk and once for the whole archive; a zip in one
        // piece has the same number in both.
        out += le32(0x06054b50) + le16(0) + le16(0) + le16(count) + le16(count) +
               le32(static_cast<std::uint32_t>(directory.size())) + le32(directoryAt) + le16(0);
        return out;
    }

private:
    struct Entry {
        std::string name, data;
    };
    // Low byte first whatever the host's byte order. The braces make a string of exactly these two
    // characters, so zero bytes are kept.
    static std::string le16(std::uint16_t v) { return {char(v & 0xff), char(v >> 8)}; }
    // Low half first: 0x04034b50 becomes the bytes 50 4b 03 04, the "PK" that opens a local
    // header.
    static std::string le32(std::uint32_t v) { return le16(std::uint16_t(v & 0xffff)) + le16(std::uint16_t(v >> 16)); }
    static std::uint32_t crc32(const std::string& data) {
        std::uint32_t crc = 0xffffffffu;
        // Bytes are read as unsigned; a signed char above 0x7f would be extended with ones and
        // spoil the upper bits of the checksum.
        for (unsigned char c : data) {
            crc ^= c;
            // 0 - 1 wraps to all ones and 0 - 0 stays 0, so the polynomial is mixed in only when
            // the bit shifted out was set.
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        // With no data the loop never runs and the inversion gives 0, the right checksum for the
        // empty entries used further down.
        return ~crc;
    }
    std::vector<Entry> entries_;
};

// One damaged entry of a zip hides nothing else: the rest is listed, the damaged entry is
// named, and the command fails when the damage lies within what was asked for.
TEST(Inspect, ListsAroundADamagedZipEntryAndNamesIt) {
    struct Case {
        const char* damaged;
        const char* prefix;
        std::vector<std::string> files;
        std::vector<std::string> unlisted;
    };
    // The last row has its damage outside the prefix asked for, so nothing is reported as unlisted
    // and the command succeeds.
    const Case cases[] = {
        {"objects/b.lwo", "", {"a.txt", "objects/c.lwo", "textures/d.jpg"}, {"objects/b.lwo"}},
        {"a.txt", "", {"objects/b.lwo", "objects/c.lwo", "textures/d.jpg"}, {"a.txt"}},
        {"objects/b.lwo", "objects/", {"objects/c.lwo"}, {"objects/b.lwo"}},
        {"objects/b.lwo", "textures/", {"textures/d.jpg"}, {}},
    };
    StoredZip zip;
    for (const char* name : {"a.txt", "objects/b.lwo", "objects/c.lwo", "textures/d.jpg"}) zip.add(name, "bytes of " + std::string(name));
    TempDir dir;
    const std::filesystem::path path = dir.path() / "data.vfs";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.damaged) + " listing \"" + c.prefix + "\"");
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before mount reads it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << zip.bytes(c.damaged);
        Archive zipped;
        ASSERT_EQ(zipped.mount(path.c_str()), 0);
        // Declared after `zipped` and therefore destroyed before it, so the override does not
        // outlast the Archive it points to.
        const ScopedOverride mounted(archive, &zipped);
        bool ok = false;
        const InspectReport report = run("ls", c.prefix, 512, &ok);
        std::vector<std::string> files, unlisted;
        for (const auto& f : report["files"]) files.push_back(f.get<std::string>());
        // The key may be absent when nothing was left out, and a const report must not be indexed
        // by a key it lacks.
        if (report.contains("unlisted"))
            for (const auto& f : report["unlisted"]) unlisted.push_back(f.get<std::string>());
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(unlisted, c.unlisted);
        // Success, the error text and the unlisted names must agree: one unlisted entry is enough
        // to fail the command.
        EXPECT_EQ(ok, c.unlisted.empty());
        EXPECT_EQ(report.contains("error"), !c.unlisted.empty());
    }
}

// Names that PhysicsFS looks up as another ("a//b" as "a/b") once walked the listing round one
// folder until the stack ran out; now the rest is listed and the odd entry is named.
TEST(Inspect, ListsAroundEntriesWithDoubleSlashes) {
    TempDir dir;
    const std::filesystem::path path = dir.path() / "data.vfs";
    // Each pair is the name stored in the zip and the name the report should give. A file below
    // the doubled slash is reported by its folder, "a//", and a leading slash is dropped.
    const std::pair<const char*, const char*> cases[] = {{"a//b.lws", "a//"}, {"a//", "a//"}, {"/abs.lws", "abs.lws"}};
    for (const auto& [odd, named] : cases) {
        SCOPED_TRACE(odd);
        StoredZip zip;
        zip.add("scenka4c.lws", "LWSC 1");
        zip.add(odd, "");
        // No entry has an empty name, so "" damages none and the odd name is the only thing wrong
        // with this zip.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << zip.bytes("");
        Archive zipped;
        ASSERT_EQ(zipped.mount(path.c_str()), 0);
        const ScopedOverride mounted(archive, &zipped);
        bool ok = true;
        const InspectReport report = run("ls", "", 512, &ok);
        EXPECT_EQ(report["files"], (InspectReport{"scenka4c.lws"}));
        EXPECT_FALSE(ok);
        EXPECT_EQ(report["unlisted"], (InspectReport{named}));
    }
}

// A report that cannot be written (a full disk) is an error, not a quiet success.
TEST(Inspect, ToolFailsWhenItsReportCannotBeWritten) {
    fixtures::TestArchive files;
    files.write("scenes/s.lws", "LWSC 1");
    int status = -1;
    // /dev/full accepts being opened but fails each write for lack of space. Output this short may
    // sit in a buffer until the end, so the tool has to notice a failure that shows up only when
    // it is flushed.
    runInspectTool(files.path(), "ls > /dev/full", &status);
    // WEXITSTATUS means something only after a normal exit, so a tool ended by a signal is ruled
    // out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The same command with a working output succeeds, so the failure above comes from the
    // writing.
    runInspectTool(files.path(), "ls", &status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Inspect, PictureShowsTheDecoderAndTheTextureBuilt) {
    fixtures::TestArchive files;
    files.write("textures/wide.jpg", fixtures::jpeg(fixtures::gradientRgb(300, 200), 300, 200, 3));
    // The extension is in capitals, and the picture is still expected to reach the TGA decoder.
    files.write("grey.TGA", fixtures::tga({.imageType = 3, .width = 2, .height = 2, .bitsPerPixel = 8}, {1, 2, 3, 4}));
    bool ok = false;
    InspectReport jpeg = run("picture", "textures/wide.jpg", 512, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(jpeg["decoder"], "JPEG");
    EXPECT_EQ(jpeg["format"], "Rgb8");
    EXPECT_EQ(jpeg["width"], 300);
    EXPECT_EQ(jpeg["height"], 200);
    // The texture is square with a power of two as its edge: a longer side of 300 goes up to 512,
    // which the limit of 512 still allows.
    EXPECT_EQ(jpeg["texture"]["edge"], 512);
    EXPECT_EQ(jpeg["texture"]["lodBias"], -0.5);
    // 512 halves nine times to reach 1, and with the full size that makes 10 levels.
    EXPECT_EQ(jpeg["texture"]["mipLevels"], 10);
    EXPECT_EQ(jpeg["texture"]["internalFormat"], "GL_RGB");
    // The same picture under a lower limit is cut to that limit.
    EXPECT_EQ(run("picture", "textures/wide.jpg", 256)["texture"]["edge"], 256);

    InspectReport tga = run("picture", "grey.TGA", 512, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(tga["decoder"], "TGA");
    EXPECT_EQ(tga["format"], "Gray8");
    // A picture of 2 × 2 keeps its size; the limit of 512 is no target to enlarge to.
    EXPECT_EQ(tga["texture"]["edge"], 2);

    // An absent file, a name that differs from the written one only in case, and a name with no
    // extension.
    for (const char* bad : {"textures/missing.jpg", "textures/wide.Jpg", "noextension"}) {
        InspectReport report = run("picture", bad, 512, &ok);
        EXPECT_FALSE(ok) << bad;
        EXPECT_TRUE(report.contains("error")) << bad;
    }
}

TEST(Inspect, TextFormIndentsNestedValues) {
    InspectReport report = InspectReport::object();
    report["file"] = "a.jpg";
    report["texture"]["edge"] = 4;
    report["files"] = InspectReport{"x", "y"};
    report["empty"] = InspectReport::array();
    // Keys come out in the order they were set and not sorted: "empty" was set last and stands
    // last. An empty list says so on its own line, so it cannot be taken for a heading with its
    // items lost.
    EXPECT_EQ(reportAsText(report), "file: a.jpg\ntexture:\n  edge: 4\nfiles:\n  x\n  y\nempty: (none)\n");
}

// A vector or a matrix reads as one row; a list item's first value stands on its "- " line.
TEST(Inspect, TextFormPutsARowPerVectorAndPerItem) {
    struct Case {
        InspectReport report;
        const char* text;
    };
    // In these braces a list made up of pairs that each begin with a string becomes an object, and
    // other lists become arrays: {{"x", 1}} is an object, {{0, 0}, {4, 4}} an array of two rows. A
    // list that mixes a string with a number is not treated as a vector and gets a line per value.
    const Case cases[] = {
        {{{"position", {1, 2.5, -3}}}, "position: 1, 2.5, -3\n"},
        {{{"flags", {true, false}}, {"bounds", {{"min", {0, 0}}}}}, "flags: true, false\nbounds:\n  min: 0, 0\n"},
        {{{"objects", {{{"number", 1}, {"world", {1, 0}}}, {{"number", 2}}}}},
         "objects:\n  - number: 1\n    world: 1, 0\n  - number: 2\n"},
        {{{"at", {{{"frame", 0}, {"objects", {{{"values", {{"x", 1}}}}}}}}}},
         "at:\n  - frame: 0\n    objects:\n      - values:\n          x: 1\n"},
        {{{"samples", {{0, 0}, {4, 4}}}}, "samples:\n  - 0, 0\n  - 4, 4\n"},
        {{{"names", {"a", 1}}}, "names:\n  a\n  1\n"},
        // Newlines and other control bytes in names would start lines of their own.
        {{{"files", {"a\nb.lws", std::string("t\tc\x01\x7f\\.jpg")}}}, "files:\n  a\\nb.lws\n  t\\tc\\x01\\x7f\\\\.jpg\n"},
    };
    // No trace is set here, so the dumped report is what tells which row failed.
    for (const Case& c : cases) EXPECT_EQ(reportAsText(c.report), c.text) << c.report.dump();
}

// Files the archive will not open are named for what they are, not as missing.
TEST(Inspect, SaysWhyTheArchiveWouldNotOpenAFile) {
    fixtures::TestArchive files;
    files.write("big.lws", "");
    // One byte over the limit: 64 · 1048576 + 1 = 67108865.
    std::filesystem::resize_file(files.path() / "big.lws", (std::uintmax_t{64} << 20) + 1);  // sparse
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so the
    // refusal has to come without such a wait or the test would hang.
    ASSERT_EQ(mkfifo((files.path() / "pipe.lws").c_str(), 0600), 0);
    std::filesystem::create_directory(files.path() / "folder.lwo");
    files.write("big.jpg", "");
    std::filesystem::resize_file(files.path() / "big.jpg", (std::uintmax_t{64} << 20) + 1);
    ASSERT_EQ(mkfifo((files.path() / "pipe.png").c_str(), 0600), 0);
    // The target gone.tga is never created, so the link exists but leads to nothing.
    std::filesystem::create_symlink(files.path() / "gone.tga", files.path() / "link.tga");
    struct Case {
        const char* command;
        const char* name;
        const char* says;
    };
    // The reason depends on the file and not on the command or the extension: "object" gets the
    // same answer for big.lws and for link.tga as the commands those names would suit.
    const Case cases[] = {
        {"scene", "big.lws", "larger than 64 MiB"},
        {"curve", "big.lws", "larger than 64 MiB"},
        {"object", "big.lws", "larger than 64 MiB"},
        {"scene", "pipe.lws", "not a regular file"},
        {"curve", "pipe.lws", "not a regular file"},
        {"object", "pipe.lws", "not a regular file"},
        {"object", "folder.lwo", "not a regular file"},
        {"object", "none.lwo", "the archive has no such file"},
        {"picture", "big.jpg", "larger than 64 MiB"},
        {"picture", "pipe.png", "not a regular file"},
        {"picture", "link.tga", "a link that leads nowhere"},
        {"picture", "none.jpg", "the archive has no such file"},
        {"object", "link.tga", "a link that leads nowhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.name);
        bool ok = true;
        const InspectReport report = run(c.command, c.name, 512, &ok);
        EXPECT_FALSE(ok);
        // value() falls back to an empty text when there is no error, so a missing message fails
        // the comparison and does not throw.
        EXPECT_NE(report.value("error", "").find(c.says), std::string::npos) << report.value("error", "");
    }
}

// Usage errors end with status 2 and say what was wrong; an option's value never takes the
// option after it.
TEST(Inspect, ToolRefusesBadArgumentsWithStatusTwo) {
    fixtures::TestArchive files;
    // 4 × 2 pixels of four bytes each make the 32 bytes of rows.
    files.write("p/card.png", fixtures::png({.width = 4, .height = 2, .colorType = 6, .rows = fixtures::Bytes(32, 7)}));
    files.write("m.env", "LWEN 1 1 2\n0 0 0 0 0 0\n1 30 0 0 0 0\n");
    struct Case {
        const char* arguments;
        const char* says;
    };
    // The arguments pass through a shell, so '' arrives as an empty argument where a bare gap
    // would vanish. In the rows with a lone comma, --json follows the bad value and must not be
    // taken as part of it.
    const Case cases[] = {
        {"picture p/card.png --max-texture-size big", "--max-texture-size"},
        {"picture p/card.png --max-texture-size 0", "--max-texture-size"},
        {"picture p/card.png --max-texture-size ''", "--max-texture-size"},
        {"--json", "command"},
        {"picture p/card.png --bogus", "--bogus"},
        {"grid flat --size ''", "--size"},
        {"metaballs --grid ''", "--grid"},
        {"metaballs --threshold ''", "--threshold"},
        {"grid flat --size 4 --at ''", "--at takes"},
        {"curve m.env --at , --json", "--at takes"},
        {"curve m.env --at 1,,2", "--at takes"},
        {"curve m.env --at 1,x", "--at takes"},
        {"curve m.env --at", "--at"},
        {"metaballs --box , --json", "--box takes"},
        // Not finite: a report of them would be nulls.
        {"curve m.env --at nan --json", "--at takes"},
        {"curve m.env --at 0,-inf", "--at takes"},
        {"metaballs --threshold nan --json", "--threshold"},
        {"metaballs --threshold inf", "--threshold"},
        {"metaballs --box -1,1,-1,1,-1,nan", "--box takes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        int status = -1;
        // Standard error is joined to the output, because this test has to read the message as
        // well as make sure no report was printed.
        const std::string said = runInspectTool(files.path(), c.arguments, &status, "2>&1");
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(said.find("\"command\""), std::string::npos) << said;  // no report
    }

    int status = -1;
    const std::string help = runInspectTool(files.path(), "--help", &status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // --at serves the scene, metaballs and grid commands as well as curves.
    const std::size_t at = help.find("\n  --at ");
    ASSERT_NE(at, std::string::npos) << help;
    // Cuts out the entry up to the next option. If --ball were not found, the count would become
    // huge and substr would simply run to the end of the text.
    const std::string atHelp = help.substr(at, help.find("\n  --ball", at) - at);
    for (const char* command : {"curve", "scene", "metaballs", "grid"})
        EXPECT_NE(atHelp.find(command), std::string::npos) << command << " in: " << atHelp;
    // Values from a repeated --at and from a comma list are gathered in the order given, 0, 30,
    // 15, and are not sorted, so the third is 15.
    const InspectReport report = InspectReport::parse(runInspectTool(files.path(), "curve m.env --at 0 --at 30,15 --json", &status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_EQ(report["at"].size(), 3u);
    EXPECT_EQ(report["at"][2]["frame"], 15.0);
}

// A report that cannot be written is a failure that says so, whatever the command.
TEST(Inspect, ToolFailsWhenItsOutputCannotBeWritten) {
    fixtures::TestArchive files;
    files.write("p/card.png", fixtures::png({.width = 4, .height = 2, .colorType = 6, .rows = fixtures::Bytes(32, 7)}));
    files.write("m.env", "LWEN 1 1 2\n0 0 0 0 0 0\n1 30 0 0 0 0\n");
    LwobBytes polys;
    polygon(polys, {0, 1, 2}, 1);
    // One triangle on three points with one surface is enough for the object command, and the
    // scene below loads this file by name, so both must be in the archive.
    files.write("o.lwo", lwobFile(LwobBytes()
                                      .chunk("PNTS", pointsChunkBody({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}))
                                      .chunk("SRFS", namesBody({"A"}))
                                      .chunk("POLS", polys)));
    files.write("s.lws", "LWSC\n1\n\nFirstFrame 1\nLastFrame 60\nLoadObject o.lwo\n");
    for (const char* arguments : {"ls", "picture p/card.png", "object o.lwo --json", "curve m.env --at 1",
                                  "scene s.lws --at 1", "metaballs --grid 4", "grid flat --size 2", "--help"}) {
        SCOPED_TRACE(arguments);
        int status = -1;
        // The order matters: standard error is first sent to the pipe the test reads, and only
        // then does standard output go to /dev/full. The other way round the message would be lost
        // there too.
        const std::string said = runInspectTool(files.path(), arguments, &status, "2>&1 >/dev/full");
        EXPECT_NE(WEXITSTATUS(status), 0);
        EXPECT_NE(said.find("cannot write"), std::string::npos) << said;
        // Without this second run, a command that fails for some reason of its own would pass for
        // one that noticed the lost output.
        runInspectTool(files.path(), arguments, &status, ">/dev/null 2>/dev/null");
        EXPECT_EQ(WEXITSTATUS(status), 0);  // the same command, written
    }
}

TEST(Inspect, ToolPrintsOneJsonObjectAndFailsClearly) {
    fixtures::TestArchive files;
    files.write("p/card.png", fixtures::png({.width = 4, .height = 2, .colorType = 6, .rows = fixtures::Bytes(32, 7)}));
    auto runTool = [&](const std::string& arguments, int* status) { return runInspectTool(files.path(), arguments, status); };
    int status = -1;
    const InspectReport report = InspectReport::parse(runTool("picture p/card.png --json", &status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(report["decoder"], "PNG");
    EXPECT_EQ(report["format"], "Rgba8");
    // `format` describes the picture as decoded, with its alpha; `internalFormat` describes the
    // texture made from it, which has none.
    EXPECT_EQ(report["texture"]["internalFormat"], "GL_RGB");
    EXPECT_EQ(report["texture"]["lodBias"], -1.0);

    // Status 1 means the command ran and failed, as for a file that is not there. The unknown
    // command and the missing name below end with 2, since the request itself was wrong.
    runTool("picture p/none.png", &status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    runTool("unknown x", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
    runTool("picture", &status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
}
