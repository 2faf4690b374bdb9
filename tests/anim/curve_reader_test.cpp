// The four text forms of keyed curves, read through an archive mounted on a temporary folder.

#include "anim/curve_reader.h"
#include "platform/archive.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class CurveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        previousArchive_ = archive;
        archive = &archive_;
    }
    void TearDown() override { archive = previousArchive_; }

    // Writes the file and (re)mounts the folder so the archive sees it.
    void write(const std::string& name, const std::string& text) {
        dir_.write(name, text);
        ASSERT_EQ(archive_.mount(dir_.path().c_str()), 0);
    }
    // Opens a file for the block readers.
    int open(const std::string& name) {
        int handle = -1;
        EXPECT_EQ(archive_.open(name.c_str(), &handle), 0);
        return handle;
    }

    TempDir dir_;
    Archive archive_;
    Archive* previousArchive_ = nullptr;
};

TEST_F(CurveFiles, EnvelopeFileAlwaysRepeats) {
    write("motions/fade.env",
          "LWEN\n1\n1\n3\n"
          "0.0\n 0 0 0.0 0.0 0.0\n"
          "1.5\n 30 1 0.5 -0.25 0\n"
          "0.25\n 45 0 0 0 0\n"
          "1 1\n");  // the file's own end behaviour line is not read
    auto e = readEnvelopeFile("motions/fade.env");
    ASSERT_EQ(e->numkeys, 3);
    EXPECT_EQ(e->num_allocated_frames, 3);
    EXPECT_EQ(e->steps, 45);
    EXPECT_EQ(e->end_behavior, 2);
    const EnvelopeKey& k = e->keys[1];
    EXPECT_FLOAT_EQ(k.value, 1.5f);
    EXPECT_EQ(k.frame, 30);
    EXPECT_EQ(k.linear, 1);
    EXPECT_DOUBLE_EQ(k.tens, 0.5);
    EXPECT_DOUBLE_EQ(k.cont, -0.25);
    EXPECT_DOUBLE_EQ(k.bias, 0);
}

TEST_F(CurveFiles, MotionFileNegatesOnlyPositionZ) {
    write("motions/orbit.mot",
          "LWMO\n1\n9\n2\n"
          "1 2 5 10 20 30 1 1 1\n 0 0 0 0 0\n"
          "-1 -2 -5 -10 -20 -30 2 3 4\n 60 0 0 0 0\n");
    Motion m("motions/orbit.mot");
    ASSERT_EQ(m.numkeys, 2);
    EXPECT_EQ(m.steps, 60);
    EXPECT_EQ(m.end_behavior, 2);
    const float first[motionChannelCount] = {1, 2, -5, 10, 20, 30, 1, 1, 1};
    const float second[motionChannelCount] = {-1, -2, 5, -10, -20, -30, 2, 3, 4};
    for (int c = 0; c < motionChannelCount; ++c) {
        EXPECT_FLOAT_EQ(m.keys[0].values[c], first[c]) << c;
        EXPECT_FLOAT_EQ(m.keys[1].values[c], second[c]) << c;
    }
    auto viaFunction = readMotionFile("motions/orbit.mot");
    EXPECT_EQ(viaFunction->numkeys, 2);
    EXPECT_FLOAT_EQ(viaFunction->keys[0].values[2], -5);
}

TEST_F(CurveFiles, MissingFilesGiveEmptyCurves) {
    write("motions/other.env", "LWEN 1 1 0\n");
    auto e = readEnvelopeFile("motions/missing.env");
    EXPECT_EQ(e->numkeys, 0);
    e->value = 0.5f;
    e->evaluate(10);
    EXPECT_FLOAT_EQ(e->value, 0.5f);
    Motion m("motions/missing.mot");
    EXPECT_EQ(m.numkeys, 0);
}

// A scene file holding the envelope-capable properties and a motion block, read in order the
// way the scene reader does it.
TEST_F(CurveFiles, SceneBlocksKeepTheirEndBehaviour) {
    write("scenes/test.lws",
          "(envelope)\n1\n3\n"
          "0 0 0 0 0 0\n"
          "1 10 0 0 0 0\n"
          "0.5 20 0 0 0 0\n"
          "EndBehavior 1\n"
          "0.5\n"
          "ObjectMotion (unnamed)\n9\n1\n"
          "1 2 3 4 5 6 7 8 9\n 0 0 0 0 0\n"
          "EndBehavior 2\n"
          "1\n4\n0.5 0 0 0 0 0\n2 5 0 0 0 0\n1 10 0 0 0 0\n8 15 1 0 0 0\nEndBehavior 3\n"
          "LastWord\n");
    int handle = open("scenes/test.lws");

    auto block = readEnvelopeProperty(handle);
    EXPECT_EQ(block->numkeys, 3);
    EXPECT_EQ(block->steps, 20);
    EXPECT_EQ(block->end_behavior, 1);

    auto constant = readEnvelopeProperty(handle);
    ASSERT_EQ(constant->numkeys, 1);
    EXPECT_EQ(constant->keys[0].frame, 0);
    EXPECT_FLOAT_EQ(constant->keys[0].value, 0.5f);
    EXPECT_FLOAT_EQ(constant->value, 0.5f);

    char word[28];
    archive->readWord(handle, word, sizeof word);
    EXPECT_STREQ(word, "ObjectMotion");
    Motion m;
    readMotionBlock(handle, m);
    ASSERT_EQ(m.numkeys, 1);
    EXPECT_EQ(m.end_behavior, 2);
    EXPECT_FLOAT_EQ(m.keys[0].values[2], -3);

    Envelope reused;
    reused.makeConstant(7);
    readEnvelopeBlockInto(handle, reused);
    EXPECT_EQ(reused.numkeys, 4);
    EXPECT_EQ(reused.steps, 15);
    EXPECT_EQ(reused.end_behavior, 3);
    EXPECT_EQ(reused.keys[3].linear, 1);

    archive->readWord(handle, word, sizeof word);
    EXPECT_STREQ(word, "LastWord");
    archive->close(handle);
}

// A key count far beyond what the file holds reads what is there and reserves no slot
// beyond the keys read.
TEST_F(CurveFiles, ImplausibleKeyCountsAreBoundedByTheFile) {
    write("motions/huge.env", "LWEN 1 1 2000000000\n0 0 0 0 0 0\n1 30 0 0 0 0\n");
    auto e = readEnvelopeFile("motions/huge.env");
    EXPECT_EQ(e->numkeys, 2);
    EXPECT_EQ(e->num_allocated_frames, 2);
    EXPECT_FLOAT_EQ(e->keys[1].value, 1.0f);
    EXPECT_EQ(e->keys[1].frame, 30);

    write("motions/negative.mot", "LWMO 1 9 -4\n");
    Motion m("motions/negative.mot");
    EXPECT_EQ(m.numkeys, 0);
    EXPECT_EQ(m.num_allocated_frames, 0);
}

// A key count larger than the keys written: the curve keeps the keys that are there and
// gains no zero keys at frame 0, in every form. In a scene block the word that closes it
// still closes it, so the end behaviour and what follows read as written.
struct ShortCountCase {
    const char* what;
    const char* text;  // the count says one or more keys more than follow
    bool motion;
    bool block;
    int keys;          // the keys really written
    int lastFrame;
    float lastValue;   // the envelope's value, or the motion's scale x
    int endBehavior;
};

TEST_F(CurveFiles, KeyCountsBeyondTheKeysWrittenAddNoKeys) {
    const ShortCountCase cases[] = {
        {"envelope file, one too many", "LWEN 1 1 3\n0 0 0 0 0 0\n1 30 0 0 0 0\n", false, false, 2, 30, 1, 2},
        {"envelope file, cut inside the last key", "LWEN 1 1 2\n0.5 0 0 0 0 0\n1 30 0 0\n", false, false, 1, 0, 0.5f, 2},
        {"motion file, one too many", "LWMO 1 9 2\n0 0 0 0 0 0 1 1 1 0 0 0 0 0\n", true, false, 1, 0, 1, 2},
        {"motion file, two too many",
         "LWMO 1 9 4\n0 0 0 0 0 0 1 1 1 0 0 0 0 0\n0 0 0 0 0 0 2 2 2 20 0 0 0 0\n", true, false, 2, 20, 2, 2},
        {"envelope block", "1 3\n0 0 0 0 0 0\n0.75 10 0 0 0 0\nEndBehavior 1\nNextWord\n", false, true, 2, 10, 0.75f, 1},
        {"envelope block at the end of the file", "1 2\n0.75 10 0 0 0 0\n", false, true, 1, 10, 0.75f, 0},
        {"motion block", "(unnamed) 9 5\n0 0 0 0 0 0 3 3 3 0 0 0 0 0\nEndBehavior 2\nNextWord\n", true, true, 1, 0, 3, 2},
    };
    for (const ShortCountCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = std::string("motions/short") + (c.motion ? ".mot" : ".env");
        write(name, c.text);
        std::unique_ptr<Envelope> e;
        std::unique_ptr<Motion> m;
        int handle = -1;
        if (c.block) {
            handle = open(name);
            if (c.motion) {
                m = std::make_unique<Motion>();
                readMotionBlock(handle, *m);
            } else {
                e = readEnvelopeBlock(handle);
            }
        } else if (c.motion) {
            m = readMotionFile(name.c_str());
        } else {
            e = readEnvelopeFile(name.c_str());
        }
        const int numkeys = m ? m->numkeys : e->numkeys;
        ASSERT_EQ(numkeys, c.keys);
        EXPECT_EQ(m ? m->steps : e->steps, c.lastFrame);
        EXPECT_EQ(m ? m->end_behavior : e->end_behavior, c.endBehavior);
        if (m) {
            EXPECT_FLOAT_EQ(m->keys[std::size_t(numkeys - 1)].values[6], c.lastValue);
            m->evaluate(c.lastFrame);  // a scale never collapses to a made-up zero key
            EXPECT_FLOAT_EQ(m->values[6], c.lastValue);
        } else {
            EXPECT_FLOAT_EQ(e->keys[std::size_t(numkeys - 1)].value, c.lastValue);
        }
        if (c.block && std::string(c.text).find("NextWord") != std::string::npos) {
            char word[28];
            archive->readWord(handle, word, sizeof word);
            EXPECT_STREQ(word, "NextWord");
        }
        if (handle >= 0) archive->close(handle);
    }
}

}  // namespace

namespace {

// A curve file that is no curve of its form, or that ends before the keys its header counts,
// is named once through the archive, as damaged pictures and objects are.
TEST_F(CurveFiles, DamagedCurveFilesAreNamed) {
    struct Case {
        const char* what;
        const char* name;
        std::string text;
        const char* reason;  // null: nothing to name
        int keys;
    };
    const Case cases[] = {
        {"whole envelope", "m.env", "LWEN\n1\n1\n2\n0 0 0 0 0 0\n1 30 0 0 0 0\nEndBehavior 1\n", nullptr, 2},
        {"whole motion", "m.mot", "LWMO\n1\n9\n1\n1 2 3 0 0 0 1 1 1\n0 0 0 0 0\nEndBehavior 1\n", nullptr, 1},
        {"envelope cut inside a key", "m.env", "LWEN\n1\n1\n2\n0 0 0 0 0 0\n1 30 0", "cut short", 1},
        {"envelope cut before its keys", "m.env", "LWEN\n1\n1\n3\n", "cut short", 0},
        {"motion cut inside a key", "m.mot", "LWMO\n1\n9\n2\n1 2 3 0 0 0 1 1 1\n0 0 0 0 0\n4 5", "cut short", 1},
        {"a word for a key", "m.env", "LWEN\n1\n1\n2\n0 0 0 0 0 0\nhello 30 0 0 0 0\n", "holds a word where a key should be", 1},
        {"no signature", "m.env", "1\n1\n1\n0 0 0 0 0 0\n", "not a LightWave envelope", 0},
        {"a motion as an envelope", "m.env", "LWMO\n1\n9\n1\n1 2 3 0 0 0 1 1 1\n0 0 0 0 0\n", "not a LightWave envelope", 0},
        {"an envelope as a motion", "m.mot", "LWEN\n1\n1\n1\n0 0 0 0 0 0\n", "not a LightWave motion", 0},
        {"garbage", "m.mot", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a LightWave motion", 0},
        {"UTF-16", "m.env", std::string("L\0W\0E\0N\0\n\0", 10), "not a LightWave envelope", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.name, c.text);
        const bool motion = std::string(c.name).find(".mot") != std::string::npos;
        const int keys = motion ? readMotionFile(c.name)->numkeys : readEnvelopeFile(c.name)->numkeys;
        EXPECT_EQ(keys, c.keys);
        if (!c.reason) {
            EXPECT_TRUE(archive_.unreadable().empty());
            continue;
        }
        ASSERT_EQ(archive_.unreadable().size(), 1u);
        EXPECT_EQ(archive_.unreadable()[0].name, c.name);
        EXPECT_EQ(archive_.unreadable()[0].reason, c.reason);
    }
}

}  // namespace
