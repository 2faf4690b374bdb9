/*
 * Exercises an arena that cuts aligned pieces from one driver block, using a fake driver that
 * serves a static buffer and logs each request. The fixture clears that log, switches the
 * NV_vertex_array_range flag on and collects messages, then restores flags and sink. Tests compare
 * returned pointers with the start of the buffer as byte offsets. Successful arenas share the same
 * buffer, so a second arena starts at offset 0 again.
 */
#include "platform/gl/fast_memory_arena.h"

#include "platform/diagnostics.h"
#include "platform/gl/gl_caps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A driver whose memory is a local block; it records what the arena asked of it.
alignas(32) unsigned char block[4096];
// Numbers start at -1 so that a field no call has written differs from the zero sizes and
// frequencies expected below.
struct DriverLog {
    int allocations = 0, frees = 0, declarations = 0;
    GLsizei allocatedSize = -1, declaredSize = -1;
    GLfloat readFrequency = -1, writeFrequency = -1, priority = -1;
    void* freed = nullptr;
    void* declared = nullptr;
    bool fail = false;
} driverLog;

FastMemoryDriver fakeDriver() {
    return {[](GLsizei size, GLfloat read, GLfloat write, GLfloat priority) -> void* {
                ++driverLog.allocations;
                driverLog.allocatedSize = size;
                driverLog.readFrequency = read;
                driverLog.writeFrequency = write;
                driverLog.priority = priority;
                // A request above 4096 bytes fails the same way as a forced failure.
                return driverLog.fail || size > GLsizei(sizeof block) ? nullptr : block;
            },
            [](void* p) {
                ++driverLog.frees;
                driverLog.freed = p;
            },
            [](GLsizei size, void* p) {
                ++driverLog.declarations;
                driverLog.declaredSize = size;
                driverLog.declared = p;
            }};
}

class Arena : public ::testing::Test {
protected:
    GlCaps savedCaps = glCaps;
    std::vector<std::string> messages;
    void SetUp() override {
        driverLog = {};
        glCaps.NV_vertex_array_range = 1;
        setMessageSink([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it is removed before messages is destroyed.
        setMessageSink({});
        glCaps = savedCaps;
    }
    // Meaningful only for pointers into block; null results are compared directly instead.
    static std::ptrdiff_t offset(void* p) { return static_cast<unsigned char*>(p) - block; }
};

TEST_F(Arena, CapacityIsTheSizeRoundedDownToThirtyTwo) {
    const struct {
        // 100 is three times 32 plus 4, so 96 remain; 31 leaves 0, and the driver is still asked
        // for that empty block.
        int size, capacity;
    } cases[] = {{4000, 4000}, {100, 96}, {31, 0}, {4095, 4064}};
    // Each arena dies at the end of its pass, which gives the four frees counted below.
    for (const auto& c : cases) {
        FastMemoryArena arena(c.size, fakeDriver());
        EXPECT_EQ(arena.capacity, c.capacity) << c.size;
        EXPECT_EQ(driverLog.allocatedSize, c.capacity);
        EXPECT_EQ(driverLog.declaredSize, c.capacity);
        EXPECT_EQ(driverLog.declared, block);
    }
    EXPECT_EQ(driverLog.readFrequency, 0.0f);
    EXPECT_EQ(driverLog.writeFrequency, 0.0f);
    EXPECT_EQ(driverLog.priority, 0.5f);
    EXPECT_EQ(driverLog.frees, 4);
    EXPECT_EQ(driverLog.freed, block);
}

TEST_F(Arena, PiecesAreRoundedUpToThirtyTwoBytesAndAligned) {
    FastMemoryArena arena(4000, fakeDriver());
    // The pieces take 32, 32, 64, 0 and 32 bytes, so the cursor ends at 160.
    EXPECT_EQ(offset(arena.allocate(1)), 0);
    EXPECT_EQ(offset(arena.allocate(32)), 32);
    EXPECT_EQ(offset(arena.allocate(33)), 64);
    EXPECT_EQ(offset(arena.allocate(0)), 128);  // an empty piece takes nothing
    EXPECT_EQ(offset(arena.allocate(7)), 128);
    EXPECT_EQ(offset(arena.cursor), 160);
}

TEST_F(Arena, ExhaustionReturnsNullWithoutMovingTheCursor) {
    FastMemoryArena arena(128, fakeDriver());
    ASSERT_NE(arena.allocate(64), nullptr);
    EXPECT_EQ(offset(arena.allocate(64)), 64);  // exactly what is left
    EXPECT_EQ(arena.allocate(1), nullptr);
    EXPECT_EQ(offset(arena.cursor), 128);

    FastMemoryArena other(128, fakeDriver());
    EXPECT_EQ(other.allocate(129), nullptr);
    EXPECT_EQ(other.allocate(SIZE_MAX), nullptr);  // rounding up must not wrap around
    // This is the smallest size for which adding 31 wraps, giving 0; a wrapped sum would look like
    // an empty piece and succeed.
    EXPECT_EQ(other.allocate(SIZE_MAX - 30), nullptr);
    EXPECT_EQ(offset(other.allocate(128)), 0);
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

TEST_F(Arena, FailedDriverAllocationIsReportedOnceAndHandsOutNothing) {
    driverLog.fail = true;
    {
        // The inner scope runs the destructor before the frees are counted: a block never obtained
        // must not be freed.
        FastMemoryArena arena(4000, fakeDriver());
        EXPECT_EQ(arena.base, nullptr);
        EXPECT_EQ(arena.allocate(32), nullptr);
        EXPECT_EQ(arena.allocate(1), nullptr);
        EXPECT_EQ(driverLog.declarations, 0);
        EXPECT_EQ(glCaps.NV_vertex_array_range, 1);
    }
    EXPECT_EQ(driverLog.frees, 0);
    EXPECT_THAT(messages, ::testing::ElementsAre("Could not allocate any fast memory!"));
}

TEST_F(Arena, WithoutTheExtensionNothingIsTouched) {
    glCaps.NV_vertex_array_range = 0;
    {
        FastMemoryArena arena(4000, fakeDriver());
        EXPECT_EQ(arena.capacity, 0);
        EXPECT_EQ(arena.base, nullptr);
        EXPECT_EQ(arena.allocate(32), nullptr);
        EXPECT_EQ(arena.cursor, nullptr);
    }
    EXPECT_EQ(driverLog.allocations + driverLog.declarations + driverLog.frees, 0);

    // The flag read at allocation time also gates an arena that did get a block.
    glCaps.NV_vertex_array_range = 1;
    FastMemoryArena arena(4000, fakeDriver());
    glCaps.NV_vertex_array_range = 0;
    EXPECT_EQ(arena.allocate(32), nullptr);
    EXPECT_EQ(arena.cursor, block);
    // Set again before the arena goes out of scope, so its destructor sees the flag its
    // constructor saw.
    glCaps.NV_vertex_array_range = 1;
}

TEST_F(Arena, MesaHasNoVertexArrayRangeSoTheDefaultDriverIsNeverCalled) {
    glCaps = GlCaps{};  // as loaded from Mesa: the flag is clear
    FastMemoryArena arena(4000000);
    EXPECT_EQ(arena.allocate(64), nullptr);
    EXPECT_THAT(messages, ::testing::IsEmpty());
}

}  // namespace
