// The script language: tokens of a line, numbers, keys, and whole scripts
// with the errors that must stop a run before it starts.
#include <gtest/gtest.h>

#include "OrbiterAPI.h"
#include "script/Condition.h"
#include "script/Script.h"

namespace app {
namespace {

// Checks the script reader from the bottom up: a line is split into tokens, numbers and key names
// are read from text, and whole scripts become commands that carry their line number and typed
// arguments. The conditions of until are parsed on their own as well. Most tests walk a table of
// cases, and the refused inputs are matched on a fragment of the message, so the rest of the
// wording may change. No state is shared between tests, but some reuse their output variables from
// one call to the next, which also checks that a call replaces what the one before left there.
struct TokenCase {
    const char* line;
    std::vector<std::string> texts;
    std::vector<bool> quoted;
};

// The expected texts and quoted flags are parallel lists, one entry per token. The flag matters
// where the text alone cannot tell: `expect hud ""` must give three tokens, the last one empty but
// quoted, while an empty line gives none.
TEST(Tokenize, SplitsQuotesAndComments) {
    // Mind the two layers of escaping, C++ first and the script's own second. In the script, a
    // backslash before a quote gives the quote and a doubled backslash gives one, but a backslash
    // before another character stays, so config\UMmutmp.cfg keeps its path. A # ends the line even
    // straight after a word, unless it stands inside quotes.
    const TokenCase cases[] = {
        {"step 3", {"step", "3"}, {false, false}},
        {"  step\t3  ", {"step", "3"}, {false, false}},
        {"", {}, {}},
        {"   # a comment", {}, {}},
        {"key G# comment right after", {"key", "G"}, {false, false}},
        {"expect hud \"EVA OK - Ann left\"  # why", {"expect", "hud", "EVA OK - Ann left"}, {false, false, true}},
        {"expect hud \"\"", {"expect", "hud", ""}, {false, false, true}},
        {"input \"say \\\"hi\\\"\"", {"input", "say \"hi\""}, {false, true}},
        {"input \"a # not a comment\"", {"input", "a # not a comment"}, {false, true}},
        {"file write \"config\\UMmutmp.cfg\" \"a\\\\b\"", {"file", "write", "config\\UMmutmp.cfg", "a\\b"},
         {false, false, true, true}},
        {"step 1\r", {"step", "1"}, {false, false}},
    };
    for (const TokenCase& c : cases) {
        std::vector<Token> tokens;
        std::string error;
        ASSERT_TRUE(Tokenize(c.line, tokens, error)) << c.line << ": " << error;
        // The sizes must agree before the loop, which indexes both expected lists by the number of
        // tokens found; a surplus token would read past their ends.
        ASSERT_EQ(tokens.size(), c.texts.size()) << c.line;
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].text, c.texts[i]) << c.line;
            EXPECT_EQ(tokens[i].quoted, c.quoted[i]) << c.line;
        }
    }
}

// In the second case the script reads `input "abc\"`: the last quote is escaped and so belongs to
// the text, which leaves the string open. The other two refusals keep a quoted part from being
// glued to a word on either side.
TEST(Tokenize, RejectsBrokenQuotes) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"input \"abc", "no closing quote"},
        {"input \"abc\\\"", "no closing quote"},
        {"input ab\"c\"", "quote inside a word"},
        {"input \"a\"b", "followed by a blank"},
    };
    for (const auto& c : cases) {
        std::vector<Token> tokens;
        std::string error;
        EXPECT_FALSE(Tokenize(c.line, tokens, error)) << c.line;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.line << ": " << error;
    }
}

// The refused cases are ones a plain strtod would let through: it skips a leading blank, stops
// quietly at the comma of 1,5 or the x of 1x, accepts nan and inf, and turns 1e999 into infinity.
TEST(Numbers, WholeTextMustBeAFiniteNumber) {
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1", true, 1},        {"-0.5", true, -0.5},  {"1e-3", true, 1e-3}, {"+2.25", true, 2.25},
        {"", false, 0},        {" 1", false, 0},      {"1 ", false, 0},     {"1x", false, 0},
        {"1,5", false, 0},     {"nan", false, 0},     {"inf", false, 0},    {"1e999", false, 0},
    };
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_EQ(ParseNumber(c.text, v), c.ok) << '"' << c.text << '"';
        // The value is compared only after a success; what a refused text leaves in v is not laid
        // down here.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// The long run of nines exceeds even a 64-bit long, so it must be refused and not clamped to the
// largest value. 1.5 is refused too, not cut to 1.
TEST(Numbers, IntegersRejectFractionsAndOverflow) {
    const struct {
        const char* text;
        bool ok;
        long value;
    } cases[] = {
        {"12", true, 12}, {"-3", true, -3}, {"0", true, 0}, {"1.5", false, 0},
        {"", false, 0},   {"x", false, 0},  {"99999999999999999999999", false, 0},
    };
    for (const auto& c : cases) {
        long v = 0;
        EXPECT_EQ(ParseInteger(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// Key names and modifiers are read without regard to case. Plain shift and ctrl yield other codes
// than RShift and RCtrl: shift gives 0x2A, RShift gives 0x36. The modifiers come out in the order
// they were written, since the vectors are compared element by element.
TEST(Keys, NamesAndModifiersMapToScanCodes) {
    const struct {
        const char* text;
        int code;
        std::vector<int> modifiers;
    } cases[] = {
        {"G", OAPI_KEY_G, {}},
        {"g", OAPI_KEY_G, {}},
        {"0", OAPI_KEY_0, {}},
        {"9", OAPI_KEY_9, {}},
        {"F1", OAPI_KEY_F1, {}},
        {"f12", OAPI_KEY_F12, {}},
        {"Esc", OAPI_KEY_ESCAPE, {}},
        {"ESC", OAPI_KEY_ESCAPE, {}},
        {"shift+E", OAPI_KEY_E, {0x2A}},
        {"ctrl+F12", OAPI_KEY_F12, {0x1D}},
        {"RShift+rctrl+J", OAPI_KEY_J, {0x36, 0x9D}},
    };
    for (const auto& c : cases) {
        int code = 0;
        std::vector<int> modifiers;
        std::string error;
        ASSERT_TRUE(ParseKey(c.text, code, modifiers, error)) << c.text << ": " << error;
        EXPECT_EQ(code, c.code) << c.text;
        EXPECT_EQ(modifiers, c.modifiers) << c.text;
    }
}

// An empty string is the answer for a code with no name of its own. A modifier such as left shift
// falls under this too, because a script writes it only as a prefix to another key.
TEST(Keys, ScanCodesNameBackAsScriptsWriteThem) {
    EXPECT_EQ(KeyName(OAPI_KEY_G), "G");
    EXPECT_EQ(KeyName(OAPI_KEY_1), "1");
    EXPECT_EQ(KeyName(OAPI_KEY_F12), "F12");
    EXPECT_EQ(KeyName(OAPI_KEY_ESCAPE), "Esc");
    EXPECT_EQ(KeyName(OAPI_KEY_LSHIFT), "");
    EXPECT_EQ(KeyName(0xFF), "");
}

// The text is judged in parts around the plus signs. "shift+" has an empty key name, "+G" an empty
// modifier, and each gets the message of the part at fault. A modifier given twice is refused, not
// merged.
TEST(Keys, UnknownNamesAndModifiersAreRefused) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"F13", "unknown key name"},     {"", "unknown key name"},         {"GG", "unknown key name"},
        {"shift+", "unknown key name"},  {"alt+G", "unknown modifier"},    {"+G", "unknown modifier"},
        {"Enter", "unknown key name"},   {"shift+shift+G", "given twice"},
    };
    for (const auto& c : cases) {
        int code = 0;
        std::vector<int> modifiers;
        std::string error;
        EXPECT_FALSE(ParseKey(c.text, code, modifiers, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
    }
}

TEST(ParseScript, ReadsArgumentsTolerancesAndOptionalParts) {
    const std::string text =
        "# a script\n"
        "\n"
        "step\n"
        "spawn S1 Station\n"
        "spawn S2 Station 1 2.5 -3\n"
        "key shift+G\n"
        "expect anim KV1 8 0.45 tol=0.01\n"
        "expect record config\\UMmutmp.cfg name \"UMmu_Capt-John Smith\"\n"
        "expect record config\\UMmutmp.cfg age 41\n"
        "expect hud \"\"\n"
        "file write modules/UMmu.dll \"\"\n";
    std::vector<Command> commands;
    ScriptError error;
    ASSERT_TRUE(ParseScript(text, "t.ksim", commands, error)) << error.Format();
    // The eleven lines hold a comment and a blank line, which yield no command, so nine remain.
    // The count is asserted first because the checks below index the list directly.
    ASSERT_EQ(commands.size(), 9u);

    EXPECT_EQ(commands[0].op, Op::Step);
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_TRUE(commands[0].args.empty());

    // The position of spawn is given whole or not at all, so the command has two arguments or
    // five; X, Y and Z are then args[2] to args[4].
    EXPECT_EQ(commands[1].args.size(), 2u);
    ASSERT_EQ(commands[2].args.size(), 5u);
    EXPECT_DOUBLE_EQ(commands[2].args[3].number, 2.5);
    EXPECT_DOUBLE_EQ(commands[2].args[4].number, -3);

    EXPECT_EQ(commands[3].args[0].keyCode, OAPI_KEY_G);
    // The shift of a script is the left shift key.
    EXPECT_EQ(commands[3].args[0].modifiers, std::vector<int>{OAPI_KEY_LSHIFT});

    EXPECT_EQ(commands[4].op, Op::ExpectAnim);
    // The name joins both leading words, so the arguments start after the kind: args[0] is KV1,
    // args[1] is 8 and args[2] is 0.45. The tol= part goes to the tolerance and is not counted as
    // an argument.
    EXPECT_EQ(commands[4].name, "expect anim");
    EXPECT_EQ(commands[4].args[1].integer, 8);
    EXPECT_DOUBLE_EQ(commands[4].args[2].number, 0.45);
    EXPECT_DOUBLE_EQ(commands[4].tolerance, 0.01);
    // A command without tol= gets the default tolerance of 1e-6.
    EXPECT_DOUBLE_EQ(commands[5].tolerance, 1e-6);

    EXPECT_EQ(commands[5].args[2].text, "UMmu_Capt-John Smith");
    // The field decides how the value of a record is read: name takes text, age takes a number.
    // The table of bad lines has the opposite case, where "age old" is refused.
    EXPECT_DOUBLE_EQ(commands[6].args[2].number, 41);
    EXPECT_EQ(commands[7].args[0].text, "");
    EXPECT_EQ(commands[8].op, Op::FileWrite);
    EXPECT_TRUE(IsExpectation(commands[7].op));
    EXPECT_FALSE(IsExpectation(commands[8].op));
}

TEST(ParseScript, BadLinesNameFileLineAndCause) {
    using namespace std::string_literals;
    const struct {
        // A std::string is needed here because two cases hold a NUL, at which a const char* would
        // end. The s suffix on those literals keeps their full length. Columns count from 1: in
        // `file write "config/a` the letter a is the 20th character, so the NUL is at 21.
        std::string line;
        const char* message;
    } cases[] = {
        {"jump 3", "unknown command \"jump\""},
        {"expect flying KV1", "unknown expectation \"flying\""},
        {"file copy a b", "unknown file command \"copy\""},
        {"expect", "needs a kind"},
        {"step 1 2", "wrong number of arguments: 2 given; usage: step [N]"},
        {"escape now", "wrong number of arguments"},
        {"spawn A B 1 2", "usage: spawn NAME CLASS [X Y Z]"},
        {"expect anim KV1 8", "usage: expect anim VESSEL INDEX VALUE [tol=T]"},
        {"step x", "\"x\" is not a whole number"},
        {"step -1", "must not be negative"},
        {"dt 0", "step length must be from 1e-06 s to 10000 s, not 0"},
        // Steps this short never finish a run: time would stop advancing.
        {"dt 1e-17", "step length must be from 1e-06 s to 10000 s, not 1e-17"},
        {"dt 1e20", "step length must be from 1e-06 s to 10000 s, not 1e20"},
        {"run 1000000001", "SECONDS must be from 0 to 1e+09 s of simulation time, not 1000000001"},
        {"thrust KV1 main 1.5", "LEVEL must be from 0 to 1, not 1.5"},
        {"thruster KV1 3 -0.01", "LEVEL must be from 0 to 1, not -0.01"},
        // A NUL would cut the path handed to the file system.
        {"file write \"config/a\0.cfg\" \"x\""s, "NUL character at column 21"},
        {"input \"a\0\""s, "NUL character"},
        {"run -1", "SECONDS must be from 0 to 1e+09 s of simulation time, not -1"},
        {"move KV1 1 2 z", "Z: \"z\" is not a number"},
        {"expect anim KV1 -1 0", "INDEX must not be negative"},
        {"thrust KV1 sideways 1", "unknown thruster group \"sideways\""},
        {"key alt+G", "unknown modifier \"alt\""},
        {"key F13", "unknown key name \"F13\""},
        {"expect mesh KV1 0 visible", "\"visible\" is not one of shown|hidden"},
        {"expect anim KV1 8 0.45 tol=x", "tolerance \"x\""},
        {"expect anim KV1 8 0.45 tol=-1", "tolerance \"-1\""},
        {"expect hud \"a\" tol=1", "wrong number of arguments"},
        {"expect record f.cfg age old", "record field age holds a number"},
        {"expect record f.cfg colour 1", "is not one of"},
        {"focus \"\"", "VESSEL must not be empty"},
        {"input \"open", "no closing quote"},
        {"until", "wrong number of arguments"},
        {"until altitude KV1 < 10", "is not QUANTITY(VESSEL) OP NUMBER"},
        {"until height(KV1) < 10", "unknown quantity \"height\""},
        {"until altitude() < 10", "names no vessel"},
        {"until altitude(KV1) < ten", "\"ten\" is not a number"},
        {"until altitude(KV1) =< 10", "\"=\" is not a comparison"},
        {"until altitude(KV1) 5 < 10", "unexpected \"5\""},
        {"until altitude(KV1) < 10 timeout 0", "timeout \"0\""},
        {"until altitude(KV1) < 10 timeout soon", "timeout \"soon\""},
        {"until altitude(KV1) < 10 timeout 1e308", "timeout \"1e308\" is not a number of seconds above 0 and at most 1e+09"},
        {"expect value KV1 height 3", "unknown quantity \"height\""},
    };
    for (const auto& c : cases) {
        const std::string text = "step\n# comment\n\n" + c.line + "\nstep\n";
        std::vector<Command> commands;
        ScriptError error;
        EXPECT_FALSE(ParseScript(text, "dir/bad.ksim", commands, error)) << c.line;
        EXPECT_EQ(error.line, 4) << c.line;
        // With a start position of 0, rfind looks only at the beginning of the string, so this
        // tests for a prefix.
        EXPECT_EQ(error.Format().rfind("dir/bad.ksim:4: ", 0), 0u) << error.Format();
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.line << " -> " << error.message;
    }
}

TEST(Conditions, ReadQuantityVesselComparisonAndTimeout) {
    const struct {
        const char* text;
        const char* quantity;
        const char* vessel;
        Compare compare;
        double value, timeout;
    } cases[] = {
        {"altitude(KV1) < 10", "altitude", "KV1", Compare::Less, 10, kDefaultUntilTimeout},
        {"vy(KV1)>0", "vy", "KV1", Compare::Greater, 0, kDefaultUntilTimeout},
        {"crew( KV2 ) == 3 timeout 60", "crew", "KV2", Compare::Equal, 3, 60},
        {"altitude_m(Lander 2) <= -1.5e3", "altitude_m", "Lander 2", Compare::LessEqual, -1500, kDefaultUntilTimeout},
        {"ground(KV1) != 1", "ground", "KV1", Compare::NotEqual, 1, kDefaultUntilTimeout},
        {"speed(KV1) >= 7.5 timeout 0.5", "speed", "KV1", Compare::GreaterEqual, 7.5, 0.5},
    };
    // Blanks around the vessel name are dropped, as in "( KV2 )", while one inside it stays, as in
    // "Lander 2". Blanks around the comparison are optional. A case without a timeout expects
    // kDefaultUntilTimeout.
    for (const auto& c : cases) {
        Condition condition;
        std::string error;
        ASSERT_TRUE(ParseCondition(c.text, condition, error)) << c.text << ": " << error;
        // anyOf is a list of alternatives, and each alternative is a list of terms that must hold
        // together. One comparison is therefore one alternative with one term; the sizes are
        // asserted before [0][0] is read.
        ASSERT_EQ(condition.anyOf.size(), 1u) << c.text;
        ASSERT_EQ(condition.anyOf[0].size(), 1u) << c.text;
        const ConditionTerm& term = condition.anyOf[0][0];
        EXPECT_EQ(term.quantity, c.quantity) << c.text;
        EXPECT_EQ(term.vessel, c.vessel) << c.text;
        EXPECT_EQ(term.compare, c.compare) << c.text;
        EXPECT_EQ(term.value, c.value) << c.text;
        EXPECT_EQ(condition.timeout, c.timeout) << c.text;
    }
}

TEST(Conditions, AndBindsBeforeOrAndEventsStandAlone) {
    Condition c;
    std::string error;
    ASSERT_TRUE(ParseCondition("touchdown(KV1) or altitude(KV1) < 0 and body(KV1) == Moon timeout 600", c, error))
        << error;
    // The timeout applies to the whole condition, though it is written after the last term.
    EXPECT_EQ(c.timeout, 600);
    // Two alternatives come out: touchdown alone, or altitude and body together. Had "or" bound
    // first, the altitude term would not share an alternative with the body term only.
    ASSERT_EQ(c.anyOf.size(), 2u);
    ASSERT_EQ(c.anyOf[0].size(), 1u);
    EXPECT_TRUE(c.anyOf[0][0].event);
    EXPECT_EQ(c.anyOf[0][0].quantity, "touchdown");
    ASSERT_EQ(c.anyOf[1].size(), 2u);
    EXPECT_EQ(c.anyOf[1][0].quantity, "altitude");
    // A body is compared by name, so it is kept in name and not in the numeric value.
    EXPECT_EQ(c.anyOf[1][1].name, "Moon");
    // Three terms name KV1, yet the vessel is listed once.
    EXPECT_EQ(ConditionVessels(c), std::vector<std::string>{"KV1"});
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"landing(KV1)", "is no flight event"},
        {"touchdown()", "names no vessel"},
        {"body(KV1) < Moon", "with == or != only"},
        {"body(KV1) == Vulcan", "no known body"},
        {"touchdown(KV1) or", "nothing on one side"},
        {"altitude(KV1) < 3 and and vy(KV1) > 0", "nothing on one side"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(ParseCondition(b.text, c, error)) << b.text;
        // The same error string serves all cases, so each failure must write its own message; one
        // left over from the case before would not contain the next fragment.
        EXPECT_NE(error.find(b.message), std::string::npos) << b.text << " -> " << error;
    }
}

TEST(ParseScript, CountsLinesAcrossCarriageReturnsAndAByteOrderMark) {
    std::vector<Command> commands;
    ScriptError error;
    EXPECT_FALSE(ParseScript("\xEF\xBB\xBFstep\r\n\r\nbogus\r\n", "w.ksim", commands, error));
    EXPECT_EQ(error.Format(), "w.ksim:3: unknown command \"bogus\"");
    ASSERT_TRUE(ParseScript("\xEF\xBB\xBFstep 2\r\n", "w.ksim", commands, error));
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].args[0].integer, 2);
    // Old Mac files end their lines with a lone CR: read line by line.
    ASSERT_TRUE(ParseScript("step 2\rstep 3\r\rstep 4", "mac.ksim", commands, error));
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[2].args[0].integer, 4);
    EXPECT_EQ(commands[2].line, 4);
    EXPECT_FALSE(ParseScript("step\rstep\rbogus 1 2\r", "mac.ksim", commands, error));
    EXPECT_EQ(error.Format(), "mac.ksim:3: unknown command \"bogus\"");
}

// Unlike key names, group names are matched with their case, so "Main" is refused.
TEST(ThrusterGroups, AllFifteenNamesAndNoOthers) {
    for (const char* g : {"main", "retro", "hover", "pitchup", "pitchdown", "yawleft", "yawright", "bankleft",
                          "bankright", "right", "left", "up", "down", "forward", "back"}) {
        EXPECT_TRUE(IsThrusterGroup(g)) << g;
    }
    for (const char* g : {"Main", "attitude", "", "user"}) EXPECT_FALSE(IsThrusterGroup(g)) << g;
}

}  // namespace
}  // namespace app
