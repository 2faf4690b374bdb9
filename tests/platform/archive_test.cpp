#include "platform/archive.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <string>

namespace {

class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("scene.lws", "LWSC\n1\n\nFirstFrame 1\nLastFrame 360\n  ObjectMotion (unnamed)\n");
        dir.write("scenes/rura.lws", "LWSC 1");
        dir.write("numbers.txt", "  42 -7 3.5 1e3 notanumber 12abc\n");
        dir.write("bytes.bin", std::string("\x01\x02\x03\x04 word\n", 10));
        ASSERT_EQ(archive.mount(dir.path().c_str()), 0);
    }

    int open(const char* name) {
        int handle = -1;
        EXPECT_EQ(archive.open(name, &handle), 0) << name;
        return handle;
    }

    TempDir dir;
    Archive archive;
};

TEST_F(ArchiveTest, NamesWithAndWithoutAFolderResolve) {
    int a = open("scene.lws");
    int b = open("scenes/rura.lws");
    EXPECT_NE(a, b);
    EXPECT_EQ(archive.size(b), 6);
    int missing = 123;
    EXPECT_NE(archive.open("nope.lws", &missing), 0);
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
    EXPECT_EQ(archive.read(h, 9, bytes), 9);
    EXPECT_STREQ(bytes, "FirstFram");
    EXPECT_EQ(archive.readWord(h, word, sizeof word), 0);
    EXPECT_STREQ(word, "e");
    double first = 0;
    EXPECT_EQ(archive.readDouble(h, &first), 0);
    EXPECT_EQ(first, 1.0);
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
    i = 99;
    EXPECT_NE(archive.readInt(h, &i), 0);  // "notanumber"
    EXPECT_EQ(i, 0);
    EXPECT_EQ(archive.readInt(h, &i), 0);  // "12abc" reads its leading digits
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(archive.atEnd(h));
    f = 5;
    EXPECT_NE(archive.readFloat(h, &f), 0);
    EXPECT_EQ(f, 0.0f);
}

TEST_F(ArchiveTest, ReadWordNeverWritesPastTheBuffer) {
    dir.write("long.txt", std::string(300, 'x') + " next");
    int h = open("long.txt");
    char buffer[24];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(archive.readWord(h, buffer, 20), 0);
    EXPECT_EQ(std::strlen(buffer), 19u);
    EXPECT_EQ(buffer[20], '#');
    // The rest of the long token is consumed with it.
    EXPECT_EQ(archive.readWord(h, buffer, 20), 0);
    EXPECT_STREQ(buffer, "next");
    EXPECT_NE(archive.readWord(h, buffer, 20), 0);
    EXPECT_STREQ(buffer, "");
}

TEST_F(ArchiveTest, ByteReadsSeekAndEnd) {
    int h = open("bytes.bin");
    unsigned char b[16] = {};
    EXPECT_EQ(archive.read(h, 4, b), 4);
    EXPECT_EQ(b[3], 4);
    EXPECT_FALSE(archive.atEnd(h));
    EXPECT_EQ(archive.seek(h, 0, 0), 0);
    EXPECT_EQ(archive.read(h, 16, b), 10);  // short read at the end
    EXPECT_TRUE(archive.atEnd(h));
    EXPECT_EQ(archive.read(h, 1, b), 0);
    // Seeks outside the file are refused and leave the position.
    EXPECT_NE(archive.seek(h, 1, 1), 0);
    EXPECT_NE(archive.seek(h, -11, 2), 0);
    EXPECT_EQ(archive.seek(h, -5, 2), 0);
    EXPECT_EQ(archive.read(h, 4, b), 4);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b), 4), "word");
}

TEST_F(ArchiveTest, OpenWholeAndClosedHandles) {
    int h = -1;
    const std::uint8_t* contents = nullptr;
    ASSERT_EQ(archive.openWhole("scenes/rura.lws", &h, &contents), 0);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(contents), archive.size(h)), "LWSC 1");
    archive.close(h);
    char b[4];
    EXPECT_EQ(archive.read(h, 4, b), 0);
    EXPECT_EQ(archive.size(h), 0);
    EXPECT_TRUE(archive.atEnd(h));
    EXPECT_EQ(archive.read(-1, 4, b), 0);
    EXPECT_NE(archive.openWhole("missing", &h, &contents), 0);
    EXPECT_EQ(contents, nullptr);
}

TEST_F(ArchiveTest, ListsEveryFileAndUnmounts) {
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
    zip_source_t* src = zip_source_buffer(z, text, sizeof text - 1, 0);
    ASSERT_GE(zip_file_add(z, "anim/curve.env", src, ZIP_FL_OVERWRITE), 0);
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

}  // namespace
