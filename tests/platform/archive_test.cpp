/*
 * Exercises Archive on folders and zips built afresh in temporary directories, so the expected
 * names, sizes and bytes are known exactly. A test mounts a path, opens names into integer handles
 * and reads through them by token or by byte; mount, open and the token readers return 0 on
 * success. Names that could not be used gather with a reason in unreadable(), which outlives
 * release() and is cleared by the next mount. The later tests compare walk(), list() and
 * holdsReadableFile() with zips written by libzip, some of them altered in place afterwards.
 */
#include "platform/archive.h"

#include "platform/diagnostics.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Gives each test its own folder of small files, already mounted. The read tests depend on the
// exact bytes written here, including spaces and newlines, so changing a file's text means
// reworking the offsets they use.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("scene.lws", "LWSC\n1\n\nFirstFrame 1\nLastFrame 360\n  ObjectMotion (unnamed)\n");
        // Six bytes with no final newline; the size check and the whole-file comparison both count
        // on that.
        dir.write("scenes/rura.lws", "LWSC 1");
        dir.write("numbers.txt", "  42 -7 3.5 1e3 notanumber 12abc\n");
        // Four control bytes, a space, "word" and a newline make 10 bytes, with the word at offset
        // 5.
        dir.write("bytes.bin", std::string("\x01\x02\x03\x04 word\n", 10));
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // with an unmounted archive.
        ASSERT_EQ(archive.mount(dir.path().c_str()), 0);
    }

    // Uses EXPECT because googletest's ASSERT macros need a function returning void. After a
    // failed open the test therefore carries on with whatever handle came back, and the name in
    // the message tells which file it was.
    int open(const char* name) {
        int handle = -1;
        EXPECT_EQ(archive.open(name, &handle), 0) << name;
        return handle;
    }

    // Members are destroyed in reverse order, so declaring the directory first makes it outlive
    // the archive mounted on it.
    TempDir dir;
    Archive archive;
};

TEST_F(ArchiveTest, NamesWithAndWithoutAFolderResolve) {
    int a = open("scene.lws");
    int b = open("scenes/rura.lws");
    EXPECT_NE(a, b);
    EXPECT_EQ(archive.size(b), 6);
    // Starts at a value no failed open should leave, so the -1 below must have been written by the
    // failing calls.
    int missing = 123;
    EXPECT_NE(archive.open("nope.lws", &missing), 0);
    // scene.lws exists only at the top; asking for it under a folder must not fall back to the
    // bare file name.
    EXPECT_NE(archive.open("scenes/scene.lws", &missing), 0);
    EXPECT_EQ(missing, -1);
}

TEST_F(ArchiveTest, TokenReadersShareThePositionWithByteReads) {
    int h = open("scene.lws");
    char word[20];
    int version = 0;
    EXPECT_EQ(archive.readWord(h, word, sizeof word), 0);
    EXPECT_STREQ(word, "LWSC");
    EXPECT_EQ(archive.readInt(h, &version), 0);
    EXPECT_EQ(version, 1);
    // The token readers leave the position after the whitespace that follows a token.
    char bytes[10] = {};
    // Both newlines after the "1" are already skipped, so the bytes start at "FirstFrame". Nine of
    // the ten zeroed bytes are filled, and the last one stays as the terminator for the string
    // comparison.
    EXPECT_EQ(archive.read(h, 9, bytes), 9);
    EXPECT_STREQ(bytes, "FirstFram");
    EXPECT_EQ(archive.readWord(h, word, sizeof word), 0);
    // The byte read stopped one letter short of the end of "FirstFrame", so the token reader picks
    // up just the remaining "e".
    EXPECT_STREQ(word, "e");
    double first = 0;
    EXPECT_EQ(archive.readDouble(h, &first), 0);
    EXPECT_EQ(first, 1.0);
    // Reading the number also skipped the newline behind it, leaving the position on "LastFrame";
    // it takes two bytes back, not one, to reach the digit.
    EXPECT_EQ(archive.seek(h, -2, 1), 0);  // back onto "1\n"
    int again = 0;
    EXPECT_EQ(archive.readInt(h, &again), 0);
    EXPECT_EQ(again, 1);
}

TEST_F(ArchiveTest, NumbersAndMalformedTokens) {
    int h = open("numbers.txt");
    int i = 0;
    float f = 0;
    double d = 0;
    EXPECT_EQ(archive.readInt(h, &i), 0);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(archive.readInt(h, &i), 0);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(archive.readFloat(h, &f), 0);
    EXPECT_FLOAT_EQ(f, 3.5f);
    EXPECT_EQ(archive.readDouble(h, &d), 0);
    EXPECT_DOUBLE_EQ(d, 1000.0);
    // A non-zero start shows that a failed read sets the target to 0 instead of leaving the old
    // value.
    i = 99;
    EXPECT_NE(archive.readInt(h, &i), 0);  // "notanumber"
    EXPECT_EQ(i, 0);
    // This read succeeds only if the failed one consumed "notanumber" whole; otherwise it would
    // meet the same token again.
    EXPECT_EQ(archive.readInt(h, &i), 0);  // "12abc" reads its leading digits
    EXPECT_EQ(i, 12);
    // Holds because the leftover "abc" and the closing newline went with the 12.
    EXPECT_TRUE(archive.atEnd(h));
    f = 5;
    EXPECT_NE(archive.readFloat(h, &f), 0);
    EXPECT_EQ(f, 0.0f);
}

TEST_F(ArchiveTest, ReadWordNeverWritesPastTheBuffer) {
    // Written after the mount in SetUp and still found: a mounted folder is looked up live, not
    // from a list taken at mount time.
    dir.write("long.txt", std::string(300, 'x') + " next");
    int h = open("long.txt");
    // Four bytes longer than the size passed to readWord, so a write just past the limit lands on
    // a '#' inside the array, where it can be seen.
    char buffer[24];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(archive.readWord(h, buffer, 20), 0);
    // A size of 20 includes the terminator, which leaves room for 19 of the 300 letters.
    EXPECT_EQ(std::strlen(buffer), 19u);
    EXPECT_EQ(buffer[20], '#');
    // The rest of the long token is consumed with it.
    EXPECT_EQ(archive.readWord(h, buffer, 20), 0);
    EXPECT_STREQ(buffer, "next");
    // With no token left the call fails and empties the buffer, so "next" from the previous read
    // cannot be taken for a new word.
    EXPECT_NE(archive.readWord(h, buffer, 20), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(ArchiveTest, ByteReadsSeekAndEnd) {
    int h = open("bytes.bin");
    unsigned char b[16] = {};
    EXPECT_EQ(archive.read(h, 4, b), 4);
    EXPECT_EQ(b[3], 4);
    EXPECT_FALSE(archive.atEnd(h));
    // The third argument works as in fseek: 0 counts from the start, 1 from the current position,
    // 2 from the end.
    EXPECT_EQ(archive.seek(h, 0, 0), 0);
    EXPECT_EQ(archive.read(h, 16, b), 10);  // short read at the end
    EXPECT_TRUE(archive.atEnd(h));
    EXPECT_EQ(archive.read(h, 1, b), 0);
    // Seeks outside the file are refused and leave the position.
    EXPECT_NE(archive.seek(h, 1, 1), 0);
    // The file has 10 bytes, so 11 back from the end would be before its start.
    EXPECT_NE(archive.seek(h, -11, 2), 0);
    // Five back from the end of 10 bytes is offset 5, just after the control bytes and the space.
    EXPECT_EQ(archive.seek(h, -5, 2), 0);
    EXPECT_EQ(archive.read(h, 4, b), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), "word");
}

TEST_F(ArchiveTest, OpenWholeAndClosedHandles) {
    int h = -1;
    const std::uint8_t* contents = nullptr;
    ASSERT_EQ(archive.openWhole("scenes/rura.lws", &h, &contents), 0);
    ASSERT_NE(contents, nullptr);
    // The string is built from the pointer and archive.size(), so nothing here relies on a
    // terminator after the contents.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(contents), archive.size(h)), "LWSC 1");
    archive.close(h);
    char b[4];
    // The variable still holds the old number after close. Such a handle behaves like an empty
    // file: it reads 0 bytes, has size 0 and is at its end, so a loop reading until the end stops.
    EXPECT_EQ(archive.read(h, 4, b), 0);
    EXPECT_EQ(archive.size(h), 0);
    EXPECT_TRUE(archive.atEnd(h));
    EXPECT_EQ(archive.read(-1, 4, b), 0);
    EXPECT_NE(archive.openWhole("missing", &h, &contents), 0);
    // The pointer was set by the first openWhole, so null here shows that a failed call clears it.
    EXPECT_EQ(contents, nullptr);
}

TEST_F(ArchiveTest, ListsEveryFileAndUnmounts) {
    // Order matters in this comparison. Names are full paths from the root, and the folder
    // "scenes" has no entry of its own.
    EXPECT_EQ(archive.list(),
              (std::vector<std::string>{"bytes.bin", "numbers.txt", "scene.lws", "scenes/rura.lws"}));
    archive.release();
    int h = -1;
    EXPECT_NE(archive.open("scene.lws", &h), 0);
}

TEST(ArchiveZip, MountsAZipFile) {
    TempDir dir;
    std::string path = (dir.path() / "data.vfs").string();
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    static const char text[] = "Curve 3";
    // The final 0 leaves the buffer with the caller. libzip reads it no earlier than zip_close, so
    // it must live until then; the static array does. The size leaves out the terminator.
    zip_source_t* src = zip_source_buffer(z, text, sizeof text - 1, 0);
    ASSERT_GE(zip_file_add(z, "anim/curve.env", src, ZIP_FL_OVERWRITE), 0);
    // libzip writes the file to disk in this call, so the mount below has to come after it.
    ASSERT_EQ(zip_close(z), 0);

    Archive archive;
    ASSERT_EQ(archive.mount(path.c_str()), 0);
    int h = -1;
    ASSERT_EQ(archive.open("anim/curve.env", &h), 0);
    char word[28];
    int n = 0;
    archive.readWord(h, word, sizeof word);
    archive.readInt(h, &n);
    EXPECT_STREQ(word, "Curve");
    EXPECT_EQ(n, 3);
}

TEST(ArchiveMount, MissingOrUnreadableArchiveIsRefused) {
    TempDir dir;
    Archive archive;
    EXPECT_NE(archive.mount((dir.path() / "absent.vfs").c_str()), 0);
    EXPECT_NE(archive.mount(dir.write("garbage.vfs", "not a zip at all").c_str()), 0);
    EXPECT_FALSE(archive.isMounted());
}

// A zip written by libzip with the given entries; each is deflated.
std::string writeZip(const TempDir& dir, const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string path = (dir.path() / name).string();
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // No error is reported here; the path goes back as usual, and a caller notices only when it
    // uses the file.
    if (!z) return path;
    // The reference matters: libzip borrows the bytes until zip_close, and a copy made for each
    // turn of the loop would be gone by then.
    for (const auto& [entry, bytes] : entries) {
        zip_source_t* src = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
        zip_int64_t index = zip_file_add(z, entry.c_str(), src, ZIP_FL_OVERWRITE);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    zip_close(z);
    return path;
}

std::vector<std::string> messagesDuring(const std::function<void()>& action) {
    std::vector<std::string> messages;
    setMessageSink([&](const std::string& text) { messages.push_back(text); });
    action();
    // The sink refers to the local vector, so it has to be replaced before the function returns.
    setMessageSink({});
    return messages;
}

// The name is given once, among the unreadable files with its reason; a message of its own
// besides named it twice.
TEST(ArchiveLimits, AnEntryLargerThanTheLimitIsRefusedAndNamedOnce) {
    TempDir dir;
    // Zeros deflate to almost nothing: a small zip that would inflate past the limit.
    const std::string huge(static_cast<std::size_t>(Archive::maxFileBytes) + 1, '\0');
    const std::string path = writeZip(dir, "huge.vfs", {{"quorvel.mp3", huge}, {"small.txt", "fine"}});
    // Under 1 MiB on disk, so the refusal below must come from the inflated size and not from the
    // size of the zip.
    ASSERT_LT(std::filesystem::file_size(path), 1u << 20);

    Archive archive;
    // The oversized entry does not stop the mount; the limit takes effect when that name is
    // opened.
    ASSERT_EQ(archive.mount(path.c_str()), 0);
    int h = 123;
    const auto messages = messagesDuring([&] { EXPECT_NE(archive.open("quorvel.mp3", &h), 0); });
    EXPECT_EQ(h, -1);
    // The streamed messages[0] is evaluated only if the check fails, and then the vector has at
    // least one element.
    EXPECT_TRUE(messages.empty()) << messages[0];
    ASSERT_EQ(archive.unreadable().size(), 1u);
    EXPECT_EQ(archive.unreadable()[0].name, "quorvel.mp3");
    EXPECT_EQ(archive.unreadable()[0].reason, "too large");
    EXPECT_EQ(archive.open("small.txt", &h), 0);
    EXPECT_EQ(archive.size(h), 4);
}

TEST(ArchiveProblems, RemembersEachUnusableNameOnceUntilTheNextMount) {
    TempDir dir;
    dir.write("scene.lws", "LWSC 1");
    dir.write("empty.jpg", "");
    std::filesystem::create_directories(dir.path() / "textures");
    Archive archive;
    ASSERT_EQ(archive.mount(dir.path().c_str()), 0);

    // Names repeat on purpose: six opens, but only three names end up in the list, in the order
    // they were first met. empty.jpg is among them although it opens.
    struct Case {
        const char* name;
        bool opens;
    } cases[] = {{"missing.lwo", false}, {"scene.lws", true},  {"empty.jpg", true},
                 {"textures", false},    {"missing.lwo", false}, {"scene.lws", true}};
    for (const Case& c : cases) {
        int h = -1;
        EXPECT_EQ(archive.open(c.name, &h) == 0, c.opens) << c.name;
        // Also runs after the failed opens, where the handle is -1.
        archive.close(h);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"missing.lwo", "missing"}, {"empty.jpg", "empty"}, {"textures", "not a regular file"}};
    std::vector<std::pair<std::string, std::string>> got;
    for (const Archive::Unreadable& u : archive.unreadable()) got.emplace_back(u.name, u.reason);
    EXPECT_EQ(got, expected);
    // Counts opens, not distinct names: scene.lws is opened twice and gives the 2.
    EXPECT_EQ(archive.filesRead(), 2);  // the empty file opens but does not count

    // Loading ends with a release; the list is reported after it.
    archive.release();
    EXPECT_EQ(archive.unreadable().size(), 3u);
    ASSERT_EQ(archive.mount(dir.path().c_str()), 0);
    EXPECT_TRUE(archive.unreadable().empty());
    EXPECT_EQ(archive.filesRead(), 0);
}

TEST(ArchiveFolders, FilesReachedThroughSymbolicLinksAreRead) {
    TempDir source, linked;
    source.write("scenes/rura.lws", "LWSC 1");
    source.write("quorvel.mp3", "MUSIC");
    // What `cp -rs` makes: real folders, every file a link to the original.
    std::filesystem::create_directories(linked.path() / "scenes");
    std::filesystem::create_symlink(source.path() / "scenes/rura.lws", linked.path() / "scenes/rura.lws");
    std::filesystem::create_symlink(source.path() / "quorvel.mp3", linked.path() / "quorvel.mp3");

    Archive archive;
    ASSERT_EQ(archive.mount(linked.path().c_str()), 0);
    for (const char* name : {"scenes/rura.lws", "quorvel.mp3"}) {
        int h = -1;
        EXPECT_EQ(archive.open(name, &h), 0) << name;
        EXPECT_GT(archive.size(h), 0) << name;
    }
    // The folder holds no regular file of its own, so this is true only if links are followed.
    EXPECT_TRUE(archive.holdsReadableFile());
}

// Opening a FIFO waits for a writer that never comes; neither the mount nor a file may try.
TEST(ArchiveFolders, AFifoIsNeitherMountedNorOpened) {
    TempDir dir;
    const auto fifo = dir.path() / "data.vfs";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Archive archive;
    EXPECT_NE(archive.mount(fifo.c_str()), 0);
    EXPECT_FALSE(archive.isMounted());

    TempDir folder;
    ASSERT_EQ(mkfifo((folder.path() / "quorvel.mp3").c_str(), 0600), 0);
    // The link is refused as well, so what counts is the type of the file it leads to.
    std::filesystem::create_symlink(folder.path() / "quorvel.mp3", folder.path() / "linked.mp3");
    ASSERT_EQ(archive.mount(folder.path().c_str()), 0);
    for (const char* name : {"quorvel.mp3", "linked.mp3"}) {
        int h = -1;
        EXPECT_NE(archive.open(name, &h), 0) << name;
    }
    ASSERT_EQ(archive.unreadable().size(), 2u);
    EXPECT_EQ(archive.unreadable()[1].reason, "not a regular file");
}

// Rewrites the central directory's offset in the end record of a zip without a comment.
void pointCentralDirectoryAt(const std::string& path, std::uint32_t offset) {
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    // A failed ASSERT returns from this helper only; the calling test goes on with the file
    // unchanged.
    ASSERT_NE(f, nullptr);
    // With no comment the 22-byte end record closes the file and its directory offset sits 16
    // bytes in, so the write starts 6 bytes before the end.
    std::fseek(f, -22 + 16, SEEK_END);
    // Zip numbers are stored low byte first, whatever the machine's own order: an offset of 3
    // becomes 3, 0, 0, 0.
    const unsigned char bytes[4] = {static_cast<unsigned char>(offset), static_cast<unsigned char>(offset >> 8),
                                    static_cast<unsigned char>(offset >> 16), static_cast<unsigned char>(offset >> 24)};
    std::fwrite(bytes, 1, 4, f);
    std::fclose(f);
}

TEST(ArchiveSources, OnlyASourceWithAFileOfSomeContentHoldsData) {
    TempDir dir;
    dir.write("good/quorvel.mp3", "MUSIC");
    std::filesystem::create_directories(dir.path() / "empty");
    dir.write("zero/quorvel.mp3", "");
    dir.write("zero/textures/Loading.jpg", "");
    // The end-of-directory record alone: a zip that lists no entries.
    dir.write("no-entries.vfs", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    const std::string good = writeZip(dir, "good.vfs", {{"quorvel.mp3", "MUSIC"}, {"scene.lws", "LWSC 1"}});
    // Same entries as good.vfs, so the altered offset alone accounts for the different outcome.
    const std::string shifted = writeZip(dir, "shifted.vfs", {{"quorvel.mp3", "MUSIC"}, {"scene.lws", "LWSC 1"}});
    // Offset 3 falls inside the first entry's 30-byte local header, where no directory record
    // begins.
    pointCentralDirectoryAt(shifted, 3);

    struct Case {
        std::string source;
        bool holdsData;
    } cases[] = {
        {"good", true},          {"good.vfs", true},      {"empty", false},
        {"zero", false},         {"no-entries.vfs", false}, {"shifted.vfs", false},
    };
    for (const Case& c : cases) {
        Archive archive;
        const std::string path = (dir.path() / c.source).string();
        // A source may drop out at either step, by a refused mount or by a mount with nothing to
        // read; the table does not say which.
        const bool holds = archive.mount(path.c_str()) == 0 && archive.holdsReadableFile();
        EXPECT_EQ(holds, c.holdsData) << c.source;
    }
}

// A zip of stored entries written by libzip; a name ending in "/" is a folder entry.
std::string writeStoredZip(const TempDir& dir, const std::string& name, const std::vector<std::string>& entries) {
    const std::string path = (dir.path() / name).string();
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z) return path;
    for (const std::string& entry : entries) {
        if (!entry.empty() && entry.back() == '/') {
            // A folder entry has no content and needs no source. The raw flag stores the name's
            // bytes as given, which the odd names below depend on.
            zip_dir_add(z, entry.c_str(), ZIP_FL_ENC_RAW);
            continue;
        }
        zip_source_t* src = zip_source_buffer(z, entry.data(), entry.size(), 0);  // its own name as content
        const zip_int64_t index = zip_file_add(z, entry.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_RAW);
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    zip_close(z);
    return path;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators take every byte, whereas formatted ones would skip whitespace. A
    // file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller mounts it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Damage done to one entry of a stored zip, found by its name in the headers.
enum class Damage { LocalHeader, SizeInDirectory };

void damage(const std::string& path, const std::string& entry, Damage how) {
    std::string bytes = readBytes(path);
    // The name follows its local header (30 bytes) first, then its directory record (46 bytes).
    const std::size_t local = bytes.find(entry);
    const std::size_t central = bytes.find(entry, local + 1);
    ASSERT_NE(central, std::string::npos) << entry;
    if (how == Damage::LocalHeader)
        bytes.replace(local - 30, 4, "XXXX");
    else
        bytes[central - 46 + 20] = static_cast<char>(bytes[central - 46 + 20] + 7);  // the compressed size
    writeBytes(path, bytes);
}

// Names that PhysicsFS folds onto another ("a//b" is looked up as "a/b") or that no open can
// reach used to send the walk round one folder without end. Each table row is one archive.
TEST(ArchiveListing, OddEntryNamesEndTheWalkAndAreNamed) {
    struct Case {
        std::vector<std::string> entries;
        std::vector<std::string> files;
        std::vector<std::string> unlisted;
    } cases[] = {
        {{"scenka4c.lws", "a//b.lws"}, {"scenka4c.lws"}, {"a//"}},
        {{"scenka4c.lws", "a//"}, {"scenka4c.lws"}, {"a//"}},
        {{"scenka4c.lws", "a/b//c.lws", "a/d.lws"}, {"a/d.lws", "scenka4c.lws"}, {"a/b//"}},
        {{"/abs.lws", "scenka4c.lws"}, {"scenka4c.lws"}, {"abs.lws"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries[1]);
        // Each row rewrites the same file. The Archive of the row before has gone out of scope by
        // then, so the zip is not replaced under a live one.
        const std::string path = writeStoredZip(dir, "odd.vfs", c.entries);
        Archive archive;
        ASSERT_EQ(archive.mount(path.c_str()), 0);
        const Archive::Listing listing = archive.walk();
        EXPECT_EQ(listing.files, c.files);
        std::vector<std::string> unlisted;
        for (const Archive::Unreadable& u : listing.unlisted) unlisted.push_back(u.name);
        // The folder that cannot be walked is named, not the file in it: "a//b.lws" is reported as
        // "a//". In the third row "a/d.lws" is still listed, so only the odd subfolder is left
        // out. "/abs.lws" loses its leading slash in the report.
        EXPECT_EQ(unlisted, c.unlisted);
        EXPECT_TRUE(archive.holdsReadableFile());
    }
}

// A damaged entry at the top of a zip hides none of its neighbours from the listing, nor the
// archive from the player, and is named among what could not be listed.
TEST(ArchiveListing, ADamagedEntryHidesNoOther) {
    const struct {
        const char* entry;
        Damage how;
        bool opens;
    } cases[] = {
        {"bad.lws", Damage::LocalHeader, false},
        {"bad.lws", Damage::SizeInDirectory, true},
        {"textures/bad.jpg", Damage::LocalHeader, false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.how == Damage::LocalHeader ? " local header" : " size"));
        const std::string path =
            writeStoredZip(dir, "damaged.vfs", {"a.lws", "bad.lws", "textures/bad.jpg", "textures/good.jpg", "z.lws"});
        damage(path, c.entry, c.how);
        Archive archive;
        ASSERT_EQ(archive.mount(path.c_str()), 0);
        const Archive::Listing listing = archive.walk();
        // Searches for the intact names one by one instead of comparing the whole list, so the
        // test does not fix whether the damaged entry is listed.
        for (const char* good : {"a.lws", "textures/good.jpg", "z.lws"})
            EXPECT_NE(std::find(listing.files.begin(), listing.files.end(), good), listing.files.end()) << good;
        EXPECT_TRUE(archive.holdsReadableFile());
        // What cannot be opened is named when the show asks for it.
        int h = -1;
        EXPECT_EQ(archive.open(c.entry, &h) == 0, c.opens);
        ASSERT_EQ(archive.unreadable().size(), c.opens ? 0u : 1u);
        if (!c.opens) EXPECT_EQ(archive.unreadable()[0].name, c.entry);
    }
}

TEST(ArchiveListing, LinksToFoldersAreWalkedOnceAndLoopsEnd) {
    TempDir elsewhere, dir;
    elsewhere.write("textures/a.jpg", "A");
    dir.write("scene.lws", "LWSC 1");
    std::filesystem::create_directory_symlink(elsewhere.path() / "textures", dir.path() / "textures");
    // Points back at the mounted folder itself. Following it would give loop/scene.lws,
    // loop/loop/scene.lws and so on; the expected list has none of these.
    std::filesystem::create_directory_symlink(dir.path(), dir.path() / "loop");
    std::filesystem::create_symlink(dir.path() / "scene.lws", dir.path() / "linked.lws");
    Archive archive;
    ASSERT_EQ(archive.mount(dir.path().c_str()), 0);
    EXPECT_EQ(archive.list(), (std::vector<std::string>{"linked.lws", "scene.lws", "textures/a.jpg"}));
    // The skipped loop is not reported as a problem either.
    EXPECT_TRUE(archive.walk().unlisted.empty());
}

// Archives that mount the same path share one mount: one letting go leaves the other reading.
TEST(ArchiveMount, ArchivesOfOnePathShareItsMount) {
    TempDir dir;
    const std::string path = writeStoredZip(dir, "data.vfs", {"scene.lws"});
    Archive first, second;
    ASSERT_EQ(first.mount(path.c_str()), 0);
    ASSERT_EQ(second.mount(path.c_str()), 0);
    second.release();
    int h = -1;
    EXPECT_EQ(first.open("scene.lws", &h), 0);
    // Mounting its own path again keeps the mount and starts the lists anew.
    EXPECT_NE(first.open("missing.lws", &h), 0);
    ASSERT_EQ(first.mount(path.c_str()), 0);
    EXPECT_TRUE(first.unreadable().empty());
    EXPECT_EQ(first.open("scene.lws", &h), 0);
}

TEST(ArchiveProblems, AReaderRefusesWhatItCannotUseOnceAndKeepsAnEarlierReason) {
    TempDir dir;
    dir.write("garbage.jpg", "not a picture");
    Archive archive;
    ASSERT_EQ(archive.mount(dir.path().c_str()), 0);
    int h = -1;
    EXPECT_NE(archive.open("missing.jpg", &h), 0);
    // The failed open already recorded "missing", and this later reason must not replace it.
    archive.refuse("missing.jpg", "cannot be decoded");
    ASSERT_EQ(archive.open("garbage.jpg", &h), 0);
    // The file opened without trouble, so its entry comes from this call alone; the repeat below
    // adds nothing.
    archive.refuse("garbage.jpg", "cannot be decoded");
    archive.refuse("garbage.jpg", "cannot be decoded");
    std::vector<std::pair<std::string, std::string>> got;
    for (const Archive::Unreadable& u : archive.unreadable()) got.emplace_back(u.name, u.reason);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{{"missing.jpg", "missing"},
                                                                    {"garbage.jpg", "cannot be decoded"}}));
}

// Every distinct unusable name is remembered once, in order. The names are kept by hash: the
// old scan of the whole list for each new name took many minutes at this size.
TEST(ArchiveProblems, ManyDistinctUnusableNamesAreEachRememberedOnce) {
    TempDir dir;
    const std::string path = writeStoredZip(dir, "data.vfs", {"scene.lws"});
    Archive archive;
    ASSERT_EQ(archive.mount(path.c_str()), 0);
    constexpr int names = 200000;
    const auto name = [](int i) { return "objects/missing" + std::to_string(i) + ".lwo"; };
    // The second round repeats every name: 400000 calls must leave 200000 entries.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < names; ++i) archive.refuse(name(i).c_str(), "cannot be decoded");
    // Opens that fail go the same way.
    int h = -1;
    // This name was refused above, so the failed open adds nothing and its first reason stays. The
    // next name is new and brings the total to 200001.
    EXPECT_NE(archive.open(name(names - 1).c_str(), &h), 0);
    EXPECT_NE(archive.open(name(names).c_str(), &h), 0);
    ASSERT_EQ(archive.unreadable().size(), static_cast<std::size_t>(names + 1));
    EXPECT_EQ(archive.unreadable().front().name, name(0));
    EXPECT_EQ(archive.unreadable()[names - 1].reason, "cannot be decoded");
    EXPECT_EQ(archive.unreadable().back().name, name(names));
    EXPECT_EQ(archive.unreadable().back().reason, "missing");
}

}  // namespace
