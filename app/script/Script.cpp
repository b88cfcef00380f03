// Reading and checking scripts: the tokenizer, the number and key readers and
// the table of commands with the arguments each one takes.
#include "script/Script.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "korvan/Simulation.h"
#include "OrbiterAPI.h"
#include "script/Condition.h"

namespace app {

namespace {

// What one argument position accepts.
enum class ArgKind {
    Word,         // any text that is not empty (names, paths, keywords)
    Text,         // any text, "" included
    Number,       // a finite number
    StepLength,   // a step length: a number of at least kMinStepLength
    NonNegative,  // a number of at least 0
    RunLength,    // a simulation time from 0 to kMaxRunSeconds
    Level,        // a thrust level from 0 to 1
    Integer,      // a whole number
    Count,        // a whole number of at least 0 (counts, indices)
    Key,          // a key with its modifiers
    Group,        // a thruster group name
    Choice,       // one word of `choices`, written "a|b|c"
    RecordValue,  // a text for the record's text fields, else a number
    Condition,    // QUANTITY(VESSEL) OP NUMBER [timeout S], the rest of the line
    Quantity,     // a quantity of a condition or a trace column
};

// One argument position of a command: its kind selects the check in CheckArg, and its label is the
// text shown for it in usage lines and in many error messages.
struct ArgForm {
    ArgKind kind;
    const char* label;
    // Read for ArgKind::Choice, where it must point to a string because InChoices walks it without
    // a null check; the other kinds leave it null.
    const char* choices;
};

// One row of the command table. ParseLine takes either exactly `required` arguments or all of
// `args`, so a row with optional arguments describes two lengths and nothing in between.
struct CommandForm {
    // A two-word name is written with one blank between the words, because FindCommand joins the
    // first two tokens that way before comparing.
    const char* name;
    Op op;
    std::vector<ArgForm> args;
    size_t required;  // the rest is optional, all or none
    bool tolerance;   // accepts a trailing tol=T
};

// Argument positions that several rows share, so that a vessel, a coordinate or an index carries
// the same label and the same check in each command using them.
const ArgForm kVessel{ArgKind::Word, "VESSEL", nullptr};
const ArgForm kOther{ArgKind::Word, "OTHER", nullptr};
const ArgForm kX{ArgKind::Number, "X", nullptr};
const ArgForm kY{ArgKind::Number, "Y", nullptr};
const ArgForm kZ{ArgKind::Number, "Z", nullptr};
const ArgForm kPath{ArgKind::Word, "PATH", nullptr};
const ArgForm kIndex{ArgKind::Count, "INDEX", nullptr};
const ArgForm kKeyword{ArgKind::Word, "KEYWORD", nullptr};

// Every command of the language. Two-word commands ("expect anim") are
// looked up by both words.
const std::vector<CommandForm>& Commands() {
    // Built once, on the first call, and constant from then on, so the row pointers FindCommand
    // hands out stay valid. Names are compared whole, so the order of the rows does not affect
    // which one is found.
    static const std::vector<CommandForm> table = {
        {"dt", Op::Dt, {{ArgKind::StepLength, "SECONDS", nullptr}}, 1, false},
        {"step", Op::Step, {{ArgKind::Count, "N", nullptr}}, 0, false},
        {"run", Op::Run, {{ArgKind::RunLength, "SECONDS", nullptr}}, 1, false},
        {"focus", Op::Focus, {kVessel}, 1, false},
        {"key", Op::Key, {{ArgKind::Key, "[shift+|rshift+|ctrl+|rctrl+]...NAME", nullptr}}, 1, false},
        {"input", Op::Input, {{ArgKind::Text, "\"TEXT\"", nullptr}}, 1, false},
        {"escape", Op::Escape, {}, 0, false},
        {"thrust", Op::Thrust, {kVessel, {ArgKind::Group, "GROUP", nullptr}, {ArgKind::Level, "LEVEL", nullptr}}, 3,
         false},
        {"thruster", Op::Thruster, {kVessel, kIndex, {ArgKind::Level, "LEVEL", nullptr}}, 3, false},
        {"spawn", Op::Spawn, {{ArgKind::Word, "NAME", nullptr}, {ArgKind::Word, "CLASS", nullptr}, kX, kY, kZ}, 2,
         false},
        {"place", Op::Place, {kVessel, kOther, kX, kY, kZ}, 5, false},
        {"move", Op::Move, {kVessel, kX, kY, kZ}, 4, false},
        {"velocity", Op::Velocity, {kVessel, kX, kY, kZ}, 4, false},
        {"spin", Op::Spin, {kVessel, kX, kY, kZ}, 4, false},
        {"dock", Op::Dock, {{ArgKind::Word, "A", nullptr}, {ArgKind::Word, "B", nullptr}}, 2, false},
        {"undock", Op::Undock, {{ArgKind::Word, "A", nullptr}}, 1, false},
        {"delete", Op::Delete, {kVessel}, 1, false},
        {"save", Op::Save, {{ArgKind::Word, "FILE", nullptr}}, 1, false},
        {"file write", Op::FileWrite, {kPath, {ArgKind::Text, "\"TEXT\"", nullptr}}, 2, false},
        {"file remove", Op::FileRemove, {kPath}, 1, false},
        {"file mkdir", Op::FileMkdir, {kPath}, 1, false},
        {"until", Op::Until, {{ArgKind::Condition, "QUANTITY(VESSEL) OP NUMBER [timeout S]", nullptr}}, 1, false},
        {"expect hud", Op::ExpectHud, {{ArgKind::Text, "\"TEXT\"", nullptr}}, 1, false},
        {"expect hud-at", Op::ExpectHudAt, {{ArgKind::Integer, "X", nullptr}, {ArgKind::Integer, "Y", nullptr}}, 2,
         true},
        {"expect debug", Op::ExpectDebug, {{ArgKind::Text, "\"TEXT\"", nullptr}}, 1, false},
        {"expect debug-starts", Op::ExpectDebugStarts, {{ArgKind::Text, "\"TEXT\"", nullptr}}, 1, false},
        {"expect line", Op::ExpectLine, {kVessel, kKeyword, {ArgKind::Text, "\"VALUE\"", nullptr}}, 3, false},
        {"expect no-line", Op::ExpectNoLine, {kVessel, kKeyword}, 2, false},
        {"expect lines", Op::ExpectLines, {kVessel, kKeyword, {ArgKind::Count, "N", nullptr}}, 3, false},
        {"expect vessel", Op::ExpectVessel, {{ArgKind::Word, "NAME", nullptr}, {ArgKind::Word, "CLASS", nullptr}}, 1,
         false},
        {"expect no-vessel", Op::ExpectNoVessel, {{ArgKind::Word, "NAME", nullptr}}, 1, false},
        {"expect vessels", Op::ExpectVessels, {{ArgKind::Count, "N", nullptr}}, 1, false},
        {"expect focus", Op::ExpectFocus, {{ArgKind::Word, "NAME", nullptr}}, 1, false},
        {"expect anim", Op::ExpectAnim, {kVessel, kIndex, {ArgKind::Number, "VALUE", nullptr}}, 3, true},
        {"expect mesh", Op::ExpectMesh, {kVessel, kIndex, {ArgKind::Choice, "shown|hidden", "shown|hidden"}}, 3,
         false},
        {"expect thruster", Op::ExpectThruster,
         {kVessel, kIndex, {ArgKind::Choice, "level|max", "level|max"}, {ArgKind::Number, "VALUE", nullptr}}, 4, true},
        {"expect propellant", Op::ExpectPropellant, {kVessel, {ArgKind::Number, "KG", nullptr}}, 2, true},
        {"expect empty-mass", Op::ExpectEmptyMass, {kVessel, {ArgKind::Number, "KG", nullptr}}, 2, true},
        {"expect attach", Op::ExpectAttach,
         {kVessel,
          {ArgKind::Choice, "child|parent", "child|parent"},
          {ArgKind::Text, "ID", nullptr},
          {ArgKind::Number, "PX", nullptr},
          {ArgKind::Number, "PY", nullptr},
          {ArgKind::Number, "PZ", nullptr},
          {ArgKind::Number, "DX", nullptr},
          {ArgKind::Number, "DY", nullptr},
          {ArgKind::Number, "DZ", nullptr},
          {ArgKind::Number, "RX", nullptr},
          {ArgKind::Number, "RY", nullptr},
          {ArgKind::Number, "RZ", nullptr}},
         12, true},
        {"expect key-result", Op::ExpectKeyResult, {{ArgKind::Integer, "N", nullptr}}, 1, false},
        {"expect input-box", Op::ExpectInputBox, {{ArgKind::Text, "\"TITLE\"", nullptr}}, 1, false},
        {"expect file", Op::ExpectFile, {kPath, {ArgKind::Choice, "exists|absent", "exists|absent"}}, 2, false},
        {"expect ground", Op::ExpectGround, {kVessel, {ArgKind::Choice, "yes|no", "yes|no"}}, 2, false},
        {"expect offset", Op::ExpectOffset, {kVessel, kOther, kX, kY, kZ}, 5, true},
        {"expect velocity", Op::ExpectVelocity, {kVessel, kOther, kX, kY, kZ}, 5, true},
        {"expect record", Op::ExpectRecord,
         {kPath,
          {ArgKind::Choice, "FIELD", "name|mesh|age|pulse|value|weight|reserved|ejected"},
          {ArgKind::RecordValue, "VALUE", nullptr}},
         3, true},
        {"expect value", Op::ExpectValue, {kVessel, {ArgKind::Quantity, "QUANTITY", nullptr}, {ArgKind::Number, "VALUE", nullptr}},
         3, true},
    };
    return table;
}

// Line feed is left out because ParseScript has already cut the text into lines. The number
// readers, which can be given other text, test for it separately.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Changes ASCII letters alone and keeps the length, so an offset found in the result is also valid
// in the original. ParseKey relies on this to quote the user's own spelling in its messages.
std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Builds the usage line for the argument count error from the table row. For spawn, with 2
// required of 5, the bracket opens before the third label and closes after the last: "spawn NAME
// CLASS [X Y Z]".
std::string Usage(const CommandForm& form) {
    std::string usage = form.name;
    for (size_t i = 0; i < form.args.size(); ++i) {
        usage += ' ';
        if (i == form.required) usage += '[';
        usage += form.args[i].label;
    }
    if (form.args.size() > form.required) usage += ']';
    if (form.tolerance) usage += " [tol=T]";
    return usage;
}

// Compares the word with each part between bars. Lengths must agree first, so "show" does not
// match "shown". For "hidden" in "shown|hidden", the first part has length 5 and is passed over, p
// moves to index 6, and the last part has length 6 and matches.
bool InChoices(const std::string& word, const char* choices) {
    const char* p = choices;
    while (*p) {
        const char* end = std::strchr(p, '|');
        size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
        if (word.size() == len && word.compare(0, len, p, len) == 0) return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

// Scan codes of the key names: letters, digits and function keys.
struct NamedCode {
    const char* name;  // lower case
    int code;
};
// Searched by name in ParseKey and by code in KeyName. Entries must be lower case, since ParseKey
// lowers the user's text before comparing.
const NamedCode kKeyNames[] = {
    {"a", OAPI_KEY_A},     {"b", OAPI_KEY_B},     {"c", OAPI_KEY_C},     {"d", OAPI_KEY_D},
    {"e", OAPI_KEY_E},     {"f", OAPI_KEY_F},     {"g", OAPI_KEY_G},     {"h", OAPI_KEY_H},
    {"i", OAPI_KEY_I},     {"j", OAPI_KEY_J},     {"k", OAPI_KEY_K},     {"l", OAPI_KEY_L},
    {"m", OAPI_KEY_M},     {"n", OAPI_KEY_N},     {"o", OAPI_KEY_O},     {"p", OAPI_KEY_P},
    {"q", OAPI_KEY_Q},     {"r", OAPI_KEY_R},     {"s", OAPI_KEY_S},     {"t", OAPI_KEY_T},
    {"u", OAPI_KEY_U},     {"v", OAPI_KEY_V},     {"w", OAPI_KEY_W},     {"x", OAPI_KEY_X},
    {"y", OAPI_KEY_Y},     {"z", OAPI_KEY_Z},     {"0", OAPI_KEY_0},     {"1", OAPI_KEY_1},
    {"2", OAPI_KEY_2},     {"3", OAPI_KEY_3},     {"4", OAPI_KEY_4},     {"5", OAPI_KEY_5},
    {"6", OAPI_KEY_6},     {"7", OAPI_KEY_7},     {"8", OAPI_KEY_8},     {"9", OAPI_KEY_9},
    {"f1", OAPI_KEY_F1},   {"f2", OAPI_KEY_F2},   {"f3", OAPI_KEY_F3},   {"f4", OAPI_KEY_F4},
    {"f5", OAPI_KEY_F5},   {"f6", OAPI_KEY_F6},   {"f7", OAPI_KEY_F7},   {"f8", OAPI_KEY_F8},
    {"f9", OAPI_KEY_F9},   {"f10", OAPI_KEY_F10}, {"f11", OAPI_KEY_F11}, {"f12", OAPI_KEY_F12},
    {"esc", OAPI_KEY_ESCAPE},
};

// Plain "shift" and "ctrl" stand for the left-hand keys. PilotKeyName takes a leading 'r' as the
// mark of a right-hand key, so a new modifier whose own name starts with 'r' would be spelled
// wrongly there.
const NamedCode kModifierNames[] = {
    {"shift", OAPI_KEY_LSHIFT},
    {"rshift", OAPI_KEY_RSHIFT},
    {"ctrl", OAPI_KEY_LCONTROL},
    {"rctrl", OAPI_KEY_RCONTROL},
};

// These must be spelled as in the FIELD choices of the "expect record" row; a field missing here
// has its value checked as a number.
const char* const kRecordTextFields[] = {"name", "mesh"};

bool IsRecordTextField(const std::string& field) {
    for (const char* f : kRecordTextFields) {
        if (field == f) return true;
    }
    return false;
}

// Checks one argument against its position's kind and fills its value.
bool CheckArg(const ArgForm& form, const Token& token, const std::string& previous, Arg& arg,
              std::string& error) {
    // Stored before any check, so that the later stages have the argument as written whatever its
    // kind.
    arg.text = token.text;
    const std::string quoted = "\"" + token.text + "\"";
    switch (form.kind) {
    case ArgKind::Word:
        if (token.text.empty()) {
            error = std::string(form.label) + " must not be empty";
            return false;
        }
        return true;
    case ArgKind::Text:
        return true;
    case ArgKind::Number:
    case ArgKind::StepLength:
    case ArgKind::NonNegative:
    case ArgKind::RunLength:
    case ArgKind::Level:
        if (!ParseNumber(token.text, arg.number)) {
            error = std::string(form.label) + ": " + quoted + " is not a number";
            return false;
        }
        // The one numeric kind whose range check is shared with callers outside the table, through
        // CheckStepLength, which also writes the message.
        if (form.kind == ArgKind::StepLength) return CheckStepLength(arg.number, token.text, error);
        if (form.kind == ArgKind::NonNegative && arg.number < 0) {
            error = std::string(form.label) + " must not be negative, not " + token.text;
            return false;
        }
        if (form.kind == ArgKind::RunLength && !(arg.number >= 0 && arg.number <= kMaxRunSeconds)) {
            char limit[32];
            // With %g the limit of 1e9 reads "1e+09" in the message.
            std::snprintf(limit, sizeof limit, "%g", kMaxRunSeconds);
            error = std::string(form.label) + " must be from 0 to " + limit + " s of simulation time, not " +
                    token.text;
            return false;
        }
        // The simulator takes levels from 0 (off) to 1 (full thrust); a
        // level outside would be clamped out of the script's sight.
        if (form.kind == ArgKind::Level && !(arg.number >= 0 && arg.number <= 1)) {
            error = std::string(form.label) + " must be from 0 to 1, not " + token.text;
            return false;
        }
        return true;
    case ArgKind::Integer:
    case ArgKind::Count:
        if (!ParseInteger(token.text, arg.integer)) {
            error = std::string(form.label) + ": " + quoted + " is not a whole number";
            return false;
        }
        if (form.kind == ArgKind::Count && arg.integer < 0) {
            error = std::string(form.label) + " must not be negative, not " + token.text;
            return false;
        }
        // A whole number is kept in both fields, so code that reads `number`, such as VecArgs,
        // works with it too.
        arg.number = static_cast<double>(arg.integer);
        return true;
    case ArgKind::Key:
        return ParseKey(token.text, arg.keyCode, arg.modifiers, error);
    case ArgKind::Group:
        if (!IsThrusterGroup(token.text)) {
            error = "unknown thruster group " + quoted + " (" + sim::ThrusterGroupList() + ")";
            return false;
        }
        return true;
    case ArgKind::Choice:
        if (!InChoices(token.text, form.choices)) {
            error = quoted + " is not one of " + form.choices;
            return false;
        }
        return true;
    // The condition is parsed here just to reject a bad one before the script runs. The parsed
    // form is dropped and `arg.text` alone is kept, so whoever carries out the command has to
    // parse that text again.
    case ArgKind::Condition: {
        Condition condition;
        return ParseCondition(token.text, condition, error);
    }
    case ArgKind::Quantity:
        if (!IsQuantity(token.text)) {
            error = "unknown quantity \"" + token.text +
                    "\" (altitude, vy, speed, crew... or a trace column such as x or altitude_m)";
            return false;
        }
        return true;
    case ArgKind::RecordValue:
        // The kind of value depends on the field named just before it. Arguments are checked from
        // left to right, so `previous` has already passed the FIELD choice. After "name" any text
        // will do, even "12"; after "age" the text must be a number.
        if (IsRecordTextField(previous)) return true;
        if (!ParseNumber(token.text, arg.number)) {
            error = "record field " + previous + " holds a number; " + quoted + " is not one";
            return false;
        }
        return true;
    }
    return true;
}

// Finds the table row for a line and sets `used` to the number of tokens its name took, 1 or 2.
// The caller must pass at least one token. On failure the result is null, `error` is filled and
// `used` is left alone.
const CommandForm* FindCommand(const std::vector<Token>& tokens, size_t& used, std::string& error) {
    const std::string& first = tokens[0].text;
    // A new family of two-word commands has to be added here as well as to the table; otherwise
    // just its first word would be looked up, and no row would match.
    const bool grouped = first == "expect" || first == "file";
    if (grouped && tokens.size() < 2) {
        error = "\"" + first + "\" needs a kind (e.g. \"" + first + (first == "file" ? " write" : " hud") + "\")";
        return nullptr;
    }
    // "expect" followed by "hud" becomes "expect hud". The comparison with the table is exact, so
    // command names must be written in lower case.
    const std::string name = grouped ? first + " " + tokens[1].text : first;
    for (const CommandForm& form : Commands()) {
        if (name == form.name) {
            used = grouped ? 2 : 1;
            return &form;
        }
    }
    error = grouped ? "unknown " + std::string(first == "expect" ? "expectation" : "file command") + " \"" +
                          tokens[1].text + "\""
                    : "unknown command \"" + first + "\"";
    return nullptr;
}

// Turns the tokens of one line into a checked command: find the row, take off the name, fold a
// condition into one argument, take off the tolerance, check the count, then check each argument.
// The count check has to come after the folding and the tolerance, since both change the number of
// arguments.
bool ParseLine(const std::vector<Token>& tokens, Command& command, std::string& error) {
    size_t used = 0;
    const CommandForm* form = FindCommand(tokens, used, error);
    if (!form) return false;
    command.op = form->op;
    command.name = form->name;

    // A copy, because the steps below may merge or remove arguments while `tokens` stays as the
    // caller passed it.
    std::vector<Token> args(tokens.begin() + static_cast<long>(used), tokens.end());
    // A condition is the rest of the line, blanks and all.
    if (form->op == Op::Until && !args.empty()) {
        Token whole;
        // Tokens are joined with single blanks, so five tokens such as "altitude(A)", ">", "100",
        // "timeout" and "60" become one argument, which fits the row's count of 1. Runs of blanks
        // in the script shrink to one.
        for (const Token& t : args) whole.text += (whole.text.empty() ? "" : " ") + t.text;
        args.assign(1, whole);
    }
    // The tolerance is recognised in last place and without quotes, so a quoted "tol=5" remains an
    // ordinary argument. In a row without `tolerance` the word is counted as an argument like the
    // rest.
    if (form->tolerance && !args.empty() && !args.back().quoted && args.back().text.compare(0, 4, "tol=") == 0) {
        const std::string value = args.back().text.substr(4);
        // Without a tol= word the default set in Command stays in force. Zero is accepted.
        if (!ParseNumber(value, command.tolerance) || command.tolerance < 0) {
            error = "tolerance \"" + value + "\" is not a number of at least 0";
            return false;
        }
        args.pop_back();
    }
    // For spawn both 2 and 5 arguments pass, while 3 or 4 fail. This also guarantees that
    // form->args[i] exists for each i in the loop below.
    if (args.size() != form->required && args.size() != form->args.size()) {
        error = "wrong number of arguments: " + std::to_string(args.size()) + " given; usage: " + Usage(*form);
        return false;
    }
    command.args.resize(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        // The raw text of the argument to the left, needed for the value of "expect record"; empty
        // for the first argument.
        const std::string previous = i > 0 ? args[i - 1].text : std::string();
        if (!CheckArg(form->args[i], args[i], previous, command.args[i], error)) return false;
    }
    return true;
}

}  // namespace

std::string ScriptError::Format() const {
    if (line > 0) return file + ":" + std::to_string(line) + ": " + message;
    return file + ": " + message;
}

// Works through the line by index, and each token is added once it is complete. On failure
// `tokens` may hold the arguments before the bad one, so callers must go by the return value.
bool Tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
    tokens.clear();
    size_t i = 0;
    const size_t n = line.size();
    // A NUL would cut every text handed on as a C string (a path, a name)
    // where the script's author does not see it.
    const size_t nul = line.find('\0');
    const size_t comment = line.find('#');
    if (nul != std::string::npos && (comment == std::string::npos || nul < comment)) {
        error = "NUL character at column " + std::to_string(nul + 1);
        return false;
    }
    while (i < n) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        // Checked between tokens, so a '#' inside quotes has already been consumed as part of its
        // text.
        if (line[i] == '#') break;
        Token token;
        if (line[i] == '"') {
            // Remembered because an empty text in quotes is still an argument, and because
            // ParseLine treats a quoted tol= as plain text.
            token.quoted = true;
            const size_t start = i++;
            bool closed = false;
            while (i < n) {
                const char c = line[i];
                // Only these two pairs are escapes. A text that ends in a backslash needs it
                // doubled, since a single one before the closing quote turns that quote into part
                // of the text and leaves the text unclosed.
                if (c == '\\' && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    token.text += line[i + 1];
                    i += 2;
                } else if (c == '"') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    token.text += c;
                    ++i;
                }
            }
            if (!closed) {
                error = "text opened with a quote at column " + std::to_string(start + 1) + " has no closing quote";
                return false;
            }
            // Text glued to the closing quote is refused instead of silently becoming a second
            // argument. A comment may follow directly.
            if (i < n && !IsBlank(line[i]) && line[i] != '#') {
                // The index already stands one past the quote, which equals the quote's column
                // counted from 1: in "ab"c the quote is at index 3, i is 4 and the message says
                // column 4.
                error = "closing quote at column " + std::to_string(i) + " must be followed by a blank";
                return false;
            }
        } else {
            // A '#' ends a word even without a blank before it, so 3#x yields the argument 3 and a
            // comment.
            while (i < n && !IsBlank(line[i]) && line[i] != '#') {
                if (line[i] == '"') {
                    error = "quote inside a word at column " + std::to_string(i + 1) +
                            " (quote the whole argument)";
                    return false;
                }
                token.text += line[i++];
            }
        }
        tokens.push_back(token);
    }
    return true;
}

// Leaves `value` untouched when it returns false, so a default set beforehand survives a bad text.
bool ParseNumber(const std::string& text, double& value) {
    // strtod skips leading white space by itself, so a quoted " 5" would pass as a number without
    // this test.
    if (text.empty() || IsBlank(text[0]) || text[0] == '\n') return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The end pointer must reach the end of the text, which rejects "5kg". The finite test rejects
    // "inf" and "nan", which strtod reads, and also values too large for a double, which it
    // returns as infinity.
    if (end != text.c_str() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool CheckStepLength(double seconds, const std::string& text, std::string& error) {
    // Both limits are allowed. NaN fails both comparisons and so ends up in the error.
    if (seconds >= kMinStepLength && seconds <= kMaxStepLength) return true;
    char limits[64];
    std::snprintf(limits, sizeof limits, "from %g s to %g s", kMinStepLength, kMaxStepLength);
    error = "step length must be " + std::string(limits) + ", not " + text;
    return false;
}

bool ParseInteger(const std::string& text, long& value) {
    if (text.empty() || IsBlank(text[0]) || text[0] == '\n') return false;
    errno = 0;
    char* end = nullptr;
    // The fixed base 10 makes "010" ten, and stops "0x10" at the x, which the end test then
    // rejects.
    const long v = std::strtol(text.c_str(), &end, 10);
    // On overflow strtol returns the nearest limit of long, which looks like a valid number;
    // errno, cleared above, is what tells the two apart.
    if (end != text.c_str() + text.size() || errno == ERANGE) return false;
    value = v;
    return true;
}

// Cuts the text at each '+': every part before the last must be a modifier and the last part the
// key. "Ctrl+F12" gives "ctrl", then a start of 5 and the name "f12". `keyCode` is written on
// success alone, whereas `modifiers` may be partly filled after a failure.
bool ParseKey(const std::string& text, int& keyCode, std::vector<int>& modifiers, std::string& error) {
    modifiers.clear();
    const std::string lower = Lower(text);
    size_t start = 0;
    for (;;) {
        const size_t plus = lower.find('+', start);
        if (plus == std::string::npos) break;
        const std::string part = lower.substr(start, plus - start);
        // Zero stands for "not found", so the modifier table must not contain a code of 0.
        int code = 0;
        for (const NamedCode& m : kModifierNames) {
            if (part == m.name) code = m.code;
        }
        if (code == 0) {
            error = "unknown modifier \"" + text.substr(start, plus - start) + "\" in key \"" + text +
                    "\" (shift, rshift, ctrl, rctrl)";
            return false;
        }
        // Codes are compared, not names, so "shift+rshift+a" is accepted as two different keys
        // while "shift+Shift+a" is refused.
        for (int held : modifiers) {
            if (held == code) {
                error = "modifier \"" + part + "\" given twice in key \"" + text + "\"";
                return false;
            }
        }
        modifiers.push_back(code);
        start = plus + 1;
    }
    // For "ctrl+" this is empty, which matches no key and ends in the unknown key message.
    const std::string name = lower.substr(start);
    for (const NamedCode& k : kKeyNames) {
        if (name == k.name) {
            keyCode = k.code;
            return true;
        }
    }
    error = "unknown key name \"" + text.substr(start) + "\" (A..Z, 0..9, F1..F12, Esc)";
    return false;
}

std::string KeyName(int keyCode) {
    // Handled apart because the capitals made below would turn the table's "esc" into "ESC".
    if (keyCode == OAPI_KEY_ESCAPE) return "Esc";
    for (const NamedCode& k : kKeyNames) {
        if (k.code == keyCode) {
            std::string name = k.name;
            for (char& c : name) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            }
            return name;
        }
    }
    return std::string();
}

// Modifiers appear in the order given, and a code that is not in the modifier table is left out of
// the name.
std::string PilotKeyName(int keyCode, const std::vector<int>& modifiers) {
    const std::string key = KeyName(keyCode);
    if (key.empty()) return std::string();
    std::string out;
    for (int m : modifiers) {
        for (const NamedCode& n : kModifierNames) {
            if (n.code != m) continue;
            std::string name = n.name;
            // "Shift", "RShift", "Ctrl", "RCtrl".
            const size_t first = name[0] == 'r' ? 1 : 0;
            if (first == 1) name[0] = 'R';
            // Capitalises the letter after the optional 'R': "rshift" has first = 1 and becomes
            // "RShift", "ctrl" has first = 0 and becomes "Ctrl".
            name[first] = static_cast<char>(name[first] - 'a' + 'A');
            out += name + "+";
        }
    }
    // A letter alone is written as the key is labelled to be pressed: small.
    if (out.empty() && key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') {
        return std::string(1, static_cast<char>(key[0] - 'A' + 'a'));
    }
    return out + key;
}

// Reads "42+18" as the codes 42 and 18; the last one is the key and the others are modifiers in
// their order. An empty part, as in "42+" or an empty text, fails in ParseInteger. On failure
// `modifiers` is empty and `keyCode` unchanged.
bool ParseKeyEvent(const std::string& text, int& keyCode, std::vector<int>& modifiers) {
    modifiers.clear();
    std::vector<long> codes;
    size_t at = 0;
    for (;;) {
        const size_t plus = text.find('+', at);
        long code = 0;
        if (!ParseInteger(text.substr(at, plus == std::string::npos ? std::string::npos : plus - at), code)) {
            return false;
        }
        codes.push_back(code);
        if (plus == std::string::npos) break;
        at = plus + 1;
    }
    keyCode = static_cast<int>(codes.back());
    for (size_t i = 0; i + 1 < codes.size(); ++i) modifiers.push_back(static_cast<int>(codes[i]));
    return true;
}

// The names come from the simulation, so the script language has no list of its own to keep in
// step. Case matters here, unlike in key names.
bool IsThrusterGroup(const std::string& name) {
    const std::vector<std::string>& groups = sim::ThrusterGroupNames();
    return std::find(groups.begin(), groups.end(), name) != groups.end();
}

// Depends on the order of Op: the expectations must stay together at the end, starting with
// ExpectHud. A new acting command has to go before it, or it would be taken for an expectation.
bool IsExpectation(Op op) { return op >= Op::ExpectHud; }

// After a failure `commands` still holds the good lines before the bad one, so a caller must check
// the result before running them.
bool ParseScript(const std::string& text, const std::string& fileName, std::vector<Command>& commands,
                 ScriptError& error) {
    commands.clear();
    size_t pos = 0;
    int lineNo = 0;
    // A byte-order mark some editors put first is not part of the first command.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;
    while (pos < text.size()) {
        // A line ends at LF, CR LF or a lone CR (old Mac files), so that such
        // a file is read line by line instead of as one long line.
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        // For "a\r\nb" the line ends at index 1 and the next starts at 3; for a lone CR or LF it
        // starts at 2. At the end of the text the position moves past the size, which ends the
        // loop, and a final line break adds no extra line.
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        // Blank and comment lines are counted too, so that the numbers in messages agree with an
        // editor.
        ++lineNo;

        std::vector<Token> tokens;
        std::string message;
        // Made anew for each line, so that arguments and a tolerance from one line do not carry
        // over to the next.
        Command command;
        command.file = fileName;
        command.line = lineNo;
        // The test for no tokens must come before ParseLine, because FindCommand reads the first
        // token without checking that there is one.
        if (!Tokenize(line, tokens, message) || (!tokens.empty() && !ParseLine(tokens, command, message))) {
            error.file = fileName;
            error.line = lineNo;
            error.message = message;
            return false;
        }
        if (!tokens.empty()) commands.push_back(command);
    }
    return true;
}

// Indexes without a range check, so three arguments must exist from `first` on. For commands with
// optional coordinates, such as spawn, the caller has to check the argument count first.
sim::Vec3 VecArgs(const Command& c, size_t first) {
    return sim::Vec3{c.args[first].number, c.args[first + 1].number, c.args[first + 2].number};
}

}  // namespace app
