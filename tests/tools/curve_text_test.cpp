// Envelope and motion text: the token sequences of the two file forms and of the blocks
// that stand in scenes, and the number format.

#include "tests/tools/scene_token_reader.h"
#include "tools/content/curve_text.h"

#include <gtest/gtest.h>

namespace {

// The first key keeps the default tail and the second sets every tail value, so both show up in
// the text. The flag stands last in the key but is written first, as the 1 after frame 30.
EnvelopeCurve twoKeys() {
    EnvelopeCurve e;
    e.keys = {{0.5f, 0, {}}, {1.0f, 30, {0.5, -0.25, 0, true}}};
    e.endBehavior = 1;
    return e;
}

// After the four leading tokens each key takes six: value, frame, flag and three numbers.
TEST(CurveText, EnvelopeFileIsSignatureTwoNumbersCountKeysAndEndBehaviour) {
    const std::vector<std::string> expected{"LWEN", "1", "1", "2", "0.5", "0", "0", "0", "0", "0",
                                            "1", "30", "1", "0.5", "-0.25", "0", "EndBehavior", "1"};
    EXPECT_EQ(tokens(envelopeFileText(twoKeys())), expected);
}

TEST(CurveText, MotionFileKeysHaveNineValuesThenTheCommonTail) {
    MotionCurve m;
    // The last argument, 2, fills the seventh to ninth values. The frame, given first here, is
    // written after the nine values, followed by four zeros.
    m.keys = {motionKey(0, 1, 2, 5, 10, 20, 30, 2)};
    m.endBehavior = 2;
    const std::vector<std::string> expected{"LWMO", "1", "9", "1", "1", "2", "5", "10", "20", "30", "2", "2", "2",
                                            "0",    "0", "0", "0", "0", "EndBehavior", "2"};
    EXPECT_EQ(tokens(motionFileText(m)), expected);
}

TEST(CurveText, BlocksFollowTheirKeywordAndEndWithAWordAndTheEndBehaviour) {
    EXPECT_EQ(tokens(envelopeBlockText(twoKeys(), "  ")),
              (std::vector<std::string>{"1", "2", "0.5", "0", "0", "0", "0", "0", "1", "30", "1", "0.5", "-0.25", "0",
                                        "EndBehavior", "1"}));
    MotionCurve m = stillMotion(1, 2, 3);
    std::vector<std::string> block = tokens(motionBlockText(m, "  "));
    // One key makes 14 tokens: nine values, the frame and four more. With two numbers before it
    // and two tokens after it the block has 18, so EndBehavior stands at index 16.
    ASSERT_EQ(block.size(), 2u + 14u + 2u);
    EXPECT_EQ(block[0], "9");
    EXPECT_EQ(block[1], "1");
    EXPECT_EQ(block[16], "EndBehavior");
}

// Numbers are rounded to six decimals, so 2/3 ends in 7 and 1e-7 becomes 0. A tiny negative number
// must not leave "-0", and a million must not turn into exponent form.
TEST(CurveText, NumbersArePlainDecimalsWithoutTrailingZeros) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"}, {1, "1"}, {-0.25, "-0.25"}, {0.1, "0.1"}, {1e-7, "0"}, {-1e-7, "0"}, {1234.5678, "1234.5678"},
        {2.0 / 3.0, "0.666667"}, {1e6, "1000000"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(formatNumber(value), text) << value;
}

// Frames must rise strictly: the envelope repeats frame 10 and the motion falls from 5 to 2, and
// both are refused.
TEST(CurveText, RefusesKeysThatDoNotRiseInFrame) {
    EnvelopeCurve e;
    e.keys = {{0, 10, {}}, {1, 10, {}}};
    EXPECT_THROW(envelopeFileText(e), std::logic_error);
    MotionCurve m;
    m.keys = {motionKey(5, 0, 0, 0), motionKey(2, 0, 0, 0)};
    EXPECT_THROW(motionFileText(m), std::logic_error);
}

}  // namespace
