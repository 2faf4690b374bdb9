#include "app/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int parse(std::vector<const char*> args, Options& options) {
    args.insert(args.begin(), "quorvel");
    return parseCommandLine(static_cast<int>(args.size()), args.data(), options);
}

TEST(CommandLine, NoOptionsKeepTheLauncherPath) {
    Options o;
    EXPECT_EQ(parse({}, o), -1);
    EXPECT_FALSE(o.noLauncher);
    EXPECT_FALSE(o.headless());
    EXPECT_EQ(o.resolution, -1);
    EXPECT_EQ(o.data, "data.vfs");
}

TEST(CommandLine, ReadsEveryOption) {
    Options o;
    EXPECT_EQ(parse({"--no-launcher", "--windowed", "--resolution", "1280x960", "--data", "x/y.vfs",
                     "--snapshot", "3000,0,3000,1500", "--out", "shots", "--step", "5"},
                    o),
              -1);
    EXPECT_TRUE(o.noLauncher && o.windowed && o.headless());
    EXPECT_EQ(o.resolution, 3);
    EXPECT_EQ(o.data, "x/y.vfs");
    EXPECT_EQ(o.snapshotTimes, (std::vector<int>{0, 1500, 3000}));
    EXPECT_EQ(o.outDir, "shots");
    EXPECT_EQ(o.stepMs, 5);
}

TEST(CommandLine, AdvancedSettingsBecomeSettingOptions) {
    Options o;
    EXPECT_EQ(parse({"--no-launcher", "--filter", "nearest", "--max-texture", "none", "--vsync", "off",
                     "--show-fps", "--texture-compression", "--no-vertex-array-range", "--no-register-combiners"},
                    o),
              -1);
    using Pair = std::pair<std::string, std::string>;
    EXPECT_EQ(o.settingOptions, (std::vector<Pair>{{"filter", "nearest"},
                                                   {"max-texture", "none"},
                                                   {"vsync", "off"},
                                                   {"show-fps", ""},
                                                   {"texture-compression", ""},
                                                   {"no-vertex-array-range", ""},
                                                   {"no-register-combiners", ""}}));
}

TEST(CommandLine, UsageErrorsExitWithStatus2) {
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},
        {"--resolution", "1920x1080"},
        {"--snapshot", "1000"},              // without --out
        {"--snapshot", "-5", "--out", "d"},  // negative time
        {"--timedemo", "--snapshot", "1", "--out", "d"},
        {"--timedemo", "--step", "0"},
        {"--filter", "anisotropic"},
        {"--max-texture", "1024"},
    };
    for (const auto& args : bad) {
        Options o;
        EXPECT_EQ(parse(args, o), 2) << args[0];
    }
    Options o;
    EXPECT_EQ(parse({"--version"}, o), 0);
}

}  // namespace
