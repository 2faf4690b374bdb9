/*
 * Checks how the timeline's containers hand time down to their children. A Sequence picks one
 * child and gives it the time since that child's start, a ParallelGroup gives the same time to all
 * of its children, and a Show also clears the screen and reports its average frame rate when
 * destroyed. Probe stands in for real effects and writes its calls and its destruction to vectors
 * owned by the test. The Show tests catch messages through the global message sink and change
 * global settings, so their fixture restores both.
 */
#include "platform/diagnostics.h"
#include "platform/settings.h"
#include "tests/support/gl_context.h"
#include "timeline/parallel_group.h"
#include "timeline/pause.h"
#include "app/production.h"
#include "timeline/sequence.h"
#include "timeline/show.h"

#include <SDL2/SDL_opengl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Calls = std::vector<std::pair<std::string, int>>;

// The containers own their probes and destroy them, so the records live outside and must outlive
// the container. The list of deaths is optional.
class Probe : public Effect {
public:
    Probe(std::string name, Calls* calls, std::vector<std::string>* deaths = nullptr)
        : name_(std::move(name)), calls_(calls), deaths_(deaths) {}
    ~Probe() override {
        if (deaths_) deaths_->push_back(name_);
    }
    void render(int t) override { calls_->push_back({name_, t}); }

private:
    std::string name_;
    Calls* calls_;
    std::vector<std::string>* deaths_;
};

// The end of a child still belongs to it: with "a" lasting 1000, time 1000 goes to "a" and 1001
// goes to "b" as 1001 - 1000 = 1. Past the end of the last child it keeps drawing with growing
// time, so 5000 gives "b" 4000.
TEST(Sequence, MapsShowTimeToTheActiveChildsLocalTime) {
    Calls calls;
    Sequence seq;
    seq.add(std::make_unique<Probe>("a", &calls), 1000);
    seq.add(std::make_unique<Probe>("b", &calls), 2000);
    const std::pair<int, std::pair<std::string, int>> cases[] = {
        {0, {"a", 0}},       {1000, {"a", 1000}}, {1001, {"b", 1}},
        {3000, {"b", 2000}}, {5000, {"b", 4000}},
    };
    for (const auto& [t, expected] : cases) {
        calls.clear();
        seq.render(t);
        ASSERT_EQ(calls.size(), 1u) << t;
        EXPECT_EQ(calls[0], expected) << t;
    }
    calls.clear();
    seq.render(-1);
    EXPECT_TRUE(calls.empty());
    Sequence empty;
    empty.render(10);  // no children: nothing to draw, nothing to crash on
}

TEST(Sequence, OneChildDrawsAtEveryTimeWhateverItsDuration) {
    Calls calls;
    Sequence seq;
    seq.add(std::make_unique<Probe>("only", &calls), 5);
    seq.render(0);
    seq.render(600000);
    EXPECT_EQ(calls, (Calls{{"only", 0}, {"only", 600000}}));
}

// The inner scope destroys the group before the checks, which shows that the children go in the
// order they were added. Unlike a Sequence, the group passes negative times on.
TEST(ParallelGroup, PassesTheSameTimeToEveryChildInOrderNegativeIncluded) {
    Calls calls;
    std::vector<std::string> deaths;
    {
        ParallelGroup group;
        group.add(std::make_unique<Probe>("x", &calls, &deaths));
        group.add(std::make_unique<Probe>("y", &calls, &deaths));
        group.render(-1);
        group.render(7);
    }
    EXPECT_EQ(calls, (Calls{{"x", -1}, {"y", -1}, {"x", 7}, {"y", 7}}));
    EXPECT_EQ(deaths, (std::vector<std::string>{"x", "y"}));
}

class ShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok());
        setMessageSink([this](const std::string& m) { messages.push_back(m); });
    }
    // The sink holds a pointer to this fixture, so it must be removed before the fixture is
    // destroyed.
    void TearDown() override {
        setMessageSink({});
        settings = Settings{};
    }
    TestGlContext gl{32, 32};
    std::vector<std::string> messages;
};

TEST_F(ShowTest, ReportsTheAverageFrameRateBeforeItsChildrenGo) {
    settings.showFps = 1;
    Calls calls;
    std::vector<std::string> deaths;
    {
        Show show;
        show.add(std::make_unique<Probe>("c", &calls, &deaths), 600000);
        // The last frame, i = 299, falls exactly on 10000, so 300 frames in 10000 ms give the 30
        // fps expected below.
        for (int i = 0; i < 300; ++i) show.render(i * 10000 / 299);
        EXPECT_EQ(show.frames(), 300);
        EXPECT_EQ(show.lastTime(), 10000);
        // The sink is replaced while the show is still alive, so the check inside it runs at the
        // moment the destructor reports.
        setMessageSink([&](const std::string& m) {
            messages.push_back(m);
            EXPECT_TRUE(deaths.empty());  // the children are still there
        });
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Average fps: 30\n"}));
    EXPECT_EQ(deaths, (std::vector<std::string>{"c"}));
}

// With no frame drawn the elapsed time is zero, and the average must come out as 0. The same holds
// for one frame at time 0.
TEST_F(ShowTest, NoReportUnlessAskedAndNoDivisionByZero) {
    { Show quiet; }
    EXPECT_TRUE(messages.empty());
    settings.showFps = 1;
    {
        Show neverDrawn;
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Average fps: 0\n"}));
    EXPECT_EQ(Show::averageFps(1, 0), 0);
    EXPECT_EQ(Show::averageFps(300, 10000), 30);
}

TEST_F(ShowTest, ClearsTheScreenEveryFrame) {
    // The buffer is first filled with a visible colour, so a black pixel afterwards can only come
    // from the show's own clearing.
    glClearColor(0.5f, 0.25f, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    Show show;
    show.render(0);
    EXPECT_EQ(gl.pixel(3, 3) & 0xffffffu, 0u);
}

TEST_F(ShowTest, ProductionSceneTrackHasTheShowsSections) {
    Production production;
    const Sequence& track = production.sceneTrack();
    ASSERT_EQ(track.count(), 14);
    const int starts[] = {0,      61700,  63700,  79200,  94200,  110200, 126200,
                          150200, 178200, 181200, 186200, 207200, 234200, 248200};
    // Each start is the sum of the durations before it, so changing one section's length moves
    // every later entry of the table.
    int start = 0;
    for (int i = 0; i < track.count(); ++i) {
        EXPECT_EQ(start, starts[i]) << i;
        start += track.duration(i);
    }
    int local = -1;
    // 61700 is still the last moment of section 0, and section 1 begins at 61701 with local time
    // 1.
    EXPECT_EQ(track.childAt(61700, &local), 0);
    EXPECT_EQ(track.childAt(61701, &local), 1);
    EXPECT_EQ(local, 1);
    EXPECT_EQ(track.childAt(253000, &local), 13);
    EXPECT_STREQ(Production::sceneSectionName(0), "morphing shapes");
}

}  // namespace
