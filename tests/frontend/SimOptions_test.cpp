/*
 * Checks how command-line words become a SimOptions. parseSimOptions fills the struct it is given
 * and returns an error text, which is empty on success, so accepted input is judged by the fields
 * and refused input by a piece of that text. Each parse starts from a fresh SimOptions, so no case
 * sees values left by another. Two tests go beyond a single parse: countryWarning reads the filled
 * struct, and the output of settingWord travels through scriptOptionLine back into the parser.
 */
#include "frontend/SimOptions.h"

#include <gtest/gtest.h>

using frontend::HostMode;
using frontend::parseSimOptions;
using frontend::SimOptions;

namespace {

// The values differ from the defaults checked in the next test (seed 42 against 1, 3 runs against
// 1), so an option that is read but not stored fails here. --bot and --quiet take no value, and
// the bare last word becomes the script.
TEST(SimOptionsTest, ReadsEveryOption) {
    SimOptions o;
    std::string err = parseSimOptions({"--seed",
                                       "42",
                                       "--host",
                                       "standalone",
                                       "--settings",
                                       "/tmp/s.json",
                                       "--clock",
                                       "2026-01-31T23:59:30",
                                       "--dt",
                                       "0.05",
                                       "--screen",
                                       "720x1280",
                                       "--bot",
                                       "--runs",
                                       "3",
                                       "--quiet",
                                       "--country",
                                       "JP",
                                       "--double-reward",
                                       "30",
                                       "--max-lives",
                                       "8",
                                       "--refill-period",
                                       "60",
                                       "script.txt"},
                                      o);
    ASSERT_EQ(err, "");
    EXPECT_EQ(o.seed, 42u);
    EXPECT_EQ(o.host, HostMode::Standalone);
    EXPECT_EQ(o.settingsPath, "/tmp/s.json");
    // Must stop the test when empty, since the next check dereferences the clock.
    ASSERT_TRUE(o.clock);
    EXPECT_EQ(o.clock->toIso(), "2026-01-31T23:59:30");
    EXPECT_FLOAT_EQ(o.dt, 0.05f);
    EXPECT_EQ(o.screenWidth, 720);
    EXPECT_EQ(o.screenHeight, 1280);
    EXPECT_TRUE(o.bot);
    EXPECT_EQ(o.runs, 3);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.country, "JP");
    // One option sets two fields: the switch and its seconds.
    EXPECT_TRUE(o.doubleReward);
    EXPECT_FLOAT_EQ(o.doubleRewardSeconds, 30.f);
    EXPECT_EQ(o.maxLives, 8);
    EXPECT_EQ(o.refillPeriod, 60);
    EXPECT_EQ(o.script, "script.txt");
}

TEST(SimOptionsTest, DefaultsFollowTheSimulatorContract) {
    SimOptions o;
    ASSERT_EQ(parseSimOptions({}, o), "");
    EXPECT_EQ(o.seed, 1u);
    EXPECT_EQ(o.host, HostMode::Desktop);
    EXPECT_FLOAT_EQ(o.dt, 1.f / 60.f);
    EXPECT_EQ(o.screenWidth, 1080);
    EXPECT_EQ(o.screenHeight, 1920);
    EXPECT_EQ(o.runs, 1);
    EXPECT_EQ(o.script, "-");
    EXPECT_FALSE(o.clock);
}

// Each row pairs arguments with a piece the error must contain. Input wrongly accepted fails too,
// because an empty error contains none of them.
TEST(SimOptionsTest, RejectsBadValuesWithTheOptionNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* expected;
    };
    // The less obvious rows: 2026 is no leap year, so it has no 29 February; "0x100" is a width of
    // 0 and a height of 100; nan compares false with any bound, so a check such as dt < min alone
    // would let it through; 4294967296 is 2^32, too big for 32 bits; "%2" is an escape cut short
    // and "%zz" has no hex digits.
    for (const auto& c : std::vector<Case>{{{"--seed"}, "--seed"},
                                           {{"--seed", "-1"}, "--seed"},
                                           {{"--host", "phone"}, "not 'phone'"},
                                           {{"--clock", "2026-02-29T00:00:00"}, "--clock"},
                                           {{"--dt", "0"}, "--dt"},
                                           {{"--dt", "nan"}, "--dt"},
                                           {{"--screen", "1080"}, "--screen"},
                                           {{"--screen", "0x100"}, "--screen"},
                                           {{"--runs", "0"}, "--runs"},
                                           {{"--refill-period", "0"}, "--refill-period"},
                                           {{"--max-lives", "-1"}, "--max-lives"},
                                           {{"--dt", "0.00009"}, "--dt"},
                                           {{"--setting", "KEY"}, "--setting"},
                                           {{"--setting", "KEY=x"}, "not 'KEY=x'"},
                                           {{"--setting", "KEY=4294967296"}, "--setting"},
                                           {{"--setting", "K%2=1"}, "--setting"},
                                           {{"--setting", "K%zz=1"}, "--setting"},
                                           {{"--verbose"}, "unknown option '--verbose'"},
                                           {{"a.txt", "b.txt"}, "more than one script"}}) {
        SimOptions o;
        std::string err = parseSimOptions(c.args, o);
        EXPECT_NE(err.find(c.expected), std::string::npos) << c.args.front() << ": " << err;
    }
}

TEST(SimOptionsTest, TheCountryIsTakenInEitherCaseAndAnUnknownCodeIsWarnedOf) {
    struct Case {
        const char* given;
        const char* kept;
        bool warned;
    };
    const Case cases[] = {
        {"jp", "JP", false}, {"Jp", "JP", false},      {"US", "US", false}, {"zw", "ZW", false},
        {"zz", "ZZ", true},  {"japan", "JAPAN", true}, {"J", "J", true},    {"日本", "日本", true},
    };
    for (const Case& c : cases) {
        SimOptions o;
        // An unknown code is still accepted and kept; only the separate warning tells of it.
        ASSERT_EQ(parseSimOptions({"--country", c.given}, o), "") << c.given;
        EXPECT_EQ(o.country, c.kept) << c.given;
        const std::string warning = frontend::countryWarning(o);
        EXPECT_EQ(!warning.empty(), c.warned) << c.given << ": " << warning;
        if (c.warned) {
            // The warning quotes the code as kept, so "japan" is reported as 'JAPAN'.
            EXPECT_NE(warning.find(std::string("'") + c.kept + "'"), std::string::npos) << warning;
        }
    }
    EXPECT_EQ(frontend::countryWarning(SimOptions{}), "") << "no option, no warning";
}

TEST(SimOptionsTest, TheFrameTimeBoundsAreTakenAsTheFloatsTheSimulatorRunsWith) {
    // 0.0001 is a hair below 1e-4 as a float; the window's shortest frame is that float.
    for (const char* dt : {"0.0001", "9.99999974737875e-05", "3600"}) {
        SimOptions o;
        // The second text spells out the float nearest to 0.0001. Compared as a double with 1e-4
        // it would be too small, though both texts give the same float.
        EXPECT_EQ(parseSimOptions({"--dt", dt}, o), "") << dt;
    }
}

TEST(SimOptionsTest, ASettingWordCarriesAnyKeyThroughAScriptOptionLine) {
    // Each key holds something that could break the trip: nothing at all, a space, the escape sign
    // with an equals sign, a hash, line breaks, a control character, bytes beyond ASCII.
    for (const std::string key :
         {"NUMLIFE", "", "a b", "50%=half", "#tag", "line\nbreak\ttab", "\x7f", "日本"}) {
        std::string word = frontend::settingWord(key, -7);
        auto words = frontend::scriptOptionLine("#!sim --setting " + word);
        ASSERT_TRUE(words);
        // Exactly --setting and its word: a space or line break in the key must not split it.
        ASSERT_EQ(words->size(), 2u) << word;
        SimOptions o;
        ASSERT_EQ(parseSimOptions(*words, o), "") << word;
        ASSERT_EQ(o.startSettings.size(), 1u);
        EXPECT_EQ(o.startSettings[0].first, key) << word;
        EXPECT_EQ(o.startSettings[0].second, -7);
    }
}

}  // namespace
