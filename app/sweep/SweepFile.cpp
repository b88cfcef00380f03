// Reading sweep files: the table through libcsv, the generator line by line
// with the script language's tokenizer.
#include "sweep/SweepFile.h"

#include <cmath>
#include <csv.h>
#include <filesystem>
#include <map>
#include <set>

#include "ReadFile.h"
#include "script/Script.h"
#include "sweep/Sampling.h"

namespace app {

namespace {

namespace fs = std::filesystem;

// The table's fixed columns, in this order, before the parameters.
const char* const kTableColumns[] = {"case", "scenario", "script", "seed"};
// Names substituted besides the parameters.
const char* const kBuiltinNames[] = {"case", "seed"};

// Significant digits of generated values unless the file says otherwise,
// and the most a double holds.
constexpr int kDefaultDigits = 6;
constexpr int kMaxDigits = 17;
// Cases a generator may make: more is a mistake in the ranges, not a sweep.
constexpr uint64_t kMaxCases = 1000000;
// Longest case name: it names a folder.
constexpr size_t kMaxCaseName = 64;
// The stream of a case's Monte-Carlo draws is seeded apart from the case's
// own seed (which the host's generator gets), so the two never coincide.
constexpr uint64_t kDrawStream = 0xD1B54A32D192ED03ull;
// The permutations of a Latin hypercube, one stream per parameter.
constexpr uint64_t kPermutationStream = 0x8CB92BA72F3D8DD7ull;

std::string At(const std::string& file, int line) { return file + ":" + std::to_string(line) + ": "; }

// The first character may not be a digit. The cast is needed because isalpha and isalnum are
// undefined for negative values, which a plain char can hold for bytes above 127. Names of this
// form cannot contain the } that closes a ${NAME}.
bool IsIdentifier(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    }
    return true;
}

// An empty text is not a number. Signs and blanks are refused too, which ParseSeed relies on.
bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// strtoull alone would accept "-1" and wrap it round to 18446744073709551615, so only digits are
// let through. The largest value has 20 digits; a longer text is refused at once, and one such as
// 99999999999999999999 by ERANGE. errno is cleared first because strtoull sets it on failure but
// does not reset it on success. On failure seed keeps its old value.
bool ParseSeed(const std::string& text, uint64_t& seed) {
    if (!AllDigits(text) || text.size() > 20) return false;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    seed = value;
    return true;
}

// A case name names a folder and a Slurm task: letters, digits, '_', '-'
// and '.', not starting with '.' or '-'. A name of digits alone must be the
// case's place (from 1), so that a number always means one case.
bool CheckCaseName(const std::string& name, size_t place, std::string& why) {
    // Every text put into why is worded to follow "expected " in the caller's message.
    if (name.empty() || name.size() > kMaxCaseName) {
        why = "a case name of 1 to " + std::to_string(kMaxCaseName) + " characters";
        return false;
    }
    for (char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')) {
            why = "a case name of letters, digits, '_', '-' and '.', not \"" + name + "\"";
            return false;
        }
    }
    if (name[0] == '.' || name[0] == '-') {
        why = "a case name that starts with a letter, a digit or '_', not \"" + name + "\"";
        return false;
    }
    uint64_t number = 0;
    // The value is compared, not the spelling: "7" and "007" are both accepted for the seventh
    // case and refused elsewhere. A name of more than 20 digits fails in ParseSeed and is refused
    // as well.
    if (AllDigits(name) && !(ParseSeed(name, number) && number == place)) {
        why = "a case named by a number to be its place in the sweep (" + std::to_string(place) + "), not " + name;
        return false;
    }
    return true;
}


// A path of the sweep file made absolute against the file's own folder.
std::string FromSweepDir(const Sweep& sweep, const std::string& path) {
    // An empty path stays empty, so "no file given" survives. With the sweep file at
    // /data/s/low.csv, "../moon.scn" becomes /data/moon.scn. The result is absolute when
    // sweep.path is, which LoadSweep sees to.
    if (path.empty()) return std::string();
    const fs::path p(path);
    if (p.is_absolute()) return p.lexically_normal().string();
    return (fs::path(sweep.path).parent_path() / p).lexically_normal().string();
}

bool CheckInput(const Sweep& sweep, const std::string& given, int line, const char* what, std::string& error) {
    // An empty field names no file, so there is nothing to look for. For the others only their
    // presence is checked here; the contents are read later, when the case's inputs are
    // substituted.
    if (given.empty()) return true;
    std::error_code ec;
    if (!fs::is_regular_file(FromSweepDir(sweep, given), ec)) {
        error = At(sweep.file, line) + "no " + what + " file " + given + " (paths are relative to the sweep file)";
        return false;
    }
    return true;
}

bool CheckParameterName(const std::string& name, const std::vector<std::string>& known, std::string& why) {
    if (!IsIdentifier(name)) {
        why = "a parameter name of letters, digits and '_', not \"" + name + "\"";
        return false;
    }
    // Substitute appends the value of every parameter that matches and then the built-in case or
    // seed. A parameter with one of those names, or one listed twice, would put two texts in place
    // of a single ${NAME}, so both are ruled out here.
    for (const char* fixed : kTableColumns) {
        if (name == fixed) {
            why = "a parameter name other than case, scenario, script or seed";
            return false;
        }
    }
    for (const std::string& k : known) {
        if (k == name) {
            why = "each parameter once; " + name + " is there already";
            return false;
        }
    }
    return true;
}

// ---- The table -------------------------------------------------------------

struct CsvRows {
    // The parser's callbacks get this struct through their user pointer. rows and lines grow
    // together, so lines[r] belongs to rows[r]; fields collects the row that is still being read.
    std::vector<std::vector<std::string>> rows;
    std::vector<int> lines;  // where each row started
    std::vector<std::string> fields;
    int line = 0;       // being read
    int rowStart = 0;   // line of the row being read
};

void OnField(void* data, size_t size, void* user) {
    CsvRows& csv = *static_cast<CsvRows*>(user);
    if (csv.fields.empty() && csv.rowStart == 0) csv.rowStart = csv.line;
    // The bytes are copied because libcsv uses its buffer again for the next field.
    csv.fields.emplace_back(static_cast<const char*>(data), size);
}

void OnRow(int, void* user) {
    CsvRows& csv = *static_cast<CsvRows*>(user);
    csv.rows.push_back(std::move(csv.fields));
    csv.lines.push_back(csv.rowStart != 0 ? csv.rowStart : csv.line);
    // A vector that was moved from has no guaranteed contents, so it is cleared before the next
    // row's fields are added.
    csv.fields.clear();
    csv.rowStart = 0;
}

bool ReadCsv(const std::string& file, const std::string& text, CsvRows& csv, std::string& error) {
    csv_parser parser;
    // CSV_STRICT turns misplaced quotes into errors, and CSV_STRICT_FINI does the same for a
    // quoted field still open at the end of the text. Without them libcsv would accept such input
    // and guess at the fields.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) {
        error = file + ": cannot start the CSV reader";
        return false;
    }
    // One line at a time, so that each row knows where it began.
    size_t at = 0;
    bool ok = true;
    while (at < text.size()) {
        // The line end goes to the parser together with its line, and a last line without one runs
        // to the end of the text. The parser keeps its state between calls, so a quoted field may
        // go on over several lines.
        size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        ++csv.line;
        // csv_parse returns how many bytes it took, and fewer than it was given means that it
        // stopped at an error.
        if (csv_parse(&parser, text.data() + at, end - at, OnField, OnRow, &csv) != end - at) {
            error = At(file, csv.line) + "not CSV: " + csv_strerror(csv_error(&parser));
            ok = false;
            break;
        }
        at = end;
    }
    // A last row without a line end is delivered only by this call. It is left out after an error,
    // whose message would otherwise be replaced.
    if (ok && csv_fini(&parser, OnField, OnRow, &csv) != 0) {
        error = At(file, csv.line) + "not CSV: " + csv_strerror(csv_error(&parser));
        ok = false;
    }
    // Errors in the loop leave it by break, so the parser's memory is released on those paths too.
    csv_free(&parser);
    return ok;
}

bool LoadTable(const std::string& text, Sweep& sweep, std::string& error) {
    CsvRows csv;
    if (!ReadCsv(sweep.file, text, csv, error)) return false;
    // ParseSweep sends only texts that begin with "case," here, so once the reader succeeds there
    // is a first row.
    const std::vector<std::string>& header = csv.rows.at(0);
    for (size_t i = 0; i < 4; ++i) {
        if (header.size() <= i || header[i] != kTableColumns[i]) {
            error = At(sweep.file, csv.lines[0]) + "expected the header case,scenario,script,seed followed by the "
                                                     "parameters' names";
            return false;
        }
    }
    // Parameters start at the fifth column, and the message counts columns from 1: index 4 is
    // reported as column 5.
    for (size_t i = 4; i < header.size(); ++i) {
        std::string why;
        if (!CheckParameterName(header[i], sweep.parameters, why)) {
            error = At(sweep.file, csv.lines[0]) + "column " + std::to_string(i + 1) + ": expected " + why;
            return false;
        }
        sweep.parameters.push_back(header[i]);
    }
    std::set<std::string> names;
    for (size_t r = 1; r < csv.rows.size(); ++r) {
        const std::vector<std::string>& row = csv.rows[r];
        const int line = csv.lines[r];
        // Everything below indexes the row by the header's columns, so the lengths must agree
        // first. This also gives each case exactly one value per parameter.
        if (row.size() != header.size()) {
            error = At(sweep.file, line) + "expected " + std::to_string(header.size()) + " fields as in the header, found " +
                    std::to_string(row.size());
            return false;
        }
        SweepCase c;
        c.line = line;
        c.name = row[0];
        std::string why;
        // Each row either adds a case or ends the reading, so the number of cases so far plus one
        // is this row's place.
        if (!CheckCaseName(c.name, sweep.cases.size() + 1, why)) {
            error = At(sweep.file, line) + "expected " + why;
            return false;
        }
        // The name is also the case's folder, so two cases of one name would write over each
        // other's files.
        if (!names.insert(c.name).second) {
            error = At(sweep.file, line) + "a second case named " + c.name;
            return false;
        }
        if (!CheckInput(sweep, row[1], line, "scenario", error) || !CheckInput(sweep, row[2], line, "script", error)) {
            return false;
        }
        c.scenario = FromSweepDir(sweep, row[1]);
        c.script = FromSweepDir(sweep, row[2]);
        if (!ParseSeed(row[3], c.seed)) {
            error = At(sweep.file, line) + "expected a seed: a whole number from 0 to 18446744073709551615, not \"" +
                    row[3] + "\"";
            return false;
        }
        // Values stay the texts of the file, in the order of sweep.parameters. They are not read
        // as numbers, so "0.0268" or a word reaches the script exactly as it was written.
        c.values.assign(row.begin() + 4, row.end());
        sweep.cases.push_back(std::move(c));
    }
    if (sweep.cases.empty()) {
        error = sweep.file + ": no cases: the header needs rows below it";
        return false;
    }
    return true;
}

// ---- The generator ---------------------------------------------------------

enum class Method { None, Grid, MonteCarlo, LatinHypercube };
enum class Kind { Values, Range, Uniform, Normal, Choice };

struct Parameter {
    std::string name;
    Kind kind = Kind::Values;
    std::vector<std::string> texts;  // values, choice: as written
    double a = 0, b = 0;             // range: from, to; uniform: low, high; normal: mean, deviation
    long count = 0;                  // range: points
    int line = 0;
};

bool Number(const Token& token, const std::string& where, const char* what, double& value, std::string& error) {
    if (!ParseNumber(token.text, value)) {
        error = where + "expected " + what + " (a number), not \"" + token.text + "\"";
        return false;
    }
    return true;
}

// The words are "param", the name, the kind, and from t[3] on the kind's arguments. The caller has
// made sure of at least three words, so n cannot wrap below zero, and has set p.name, which the
// messages use.
bool ReadParameter(const std::vector<Token>& t, const std::string& where, Parameter& p, std::string& error) {
    const std::string& kind = t[2].text;
    const size_t n = t.size() - 3;
    auto arity = [&](size_t want, const char* form) {
        if (n == want) return true;
        error = where + "expected param " + p.name + " " + form;
        return false;
    };
    if (kind == "values" || kind == "choice") {
        p.kind = kind == "values" ? Kind::Values : Kind::Choice;
        if (n == 0) {
            error = where + "expected param " + p.name + " " + kind + " V1 V2 ... (at least one value)";
            return false;
        }
        for (size_t i = 3; i < t.size(); ++i) p.texts.push_back(t[i].text);
        return true;
    }
    if (kind == "range") {
        p.kind = Kind::Range;
        // The number of words is tested first, and || stops there when it is wrong, so t[3] to
        // t[5] are read only when they exist. The other kinds follow the same order.
        if (!arity(3, "range FROM TO POINTS") || !Number(t[3], where, "FROM", p.a, error) ||
            !Number(t[4], where, "TO", p.b, error)) {
            return false;
        }
        // RangePoints puts TO on the last point, so a single point could not show a FROM that
        // differs from it. That is why one point is accepted only when both ends are equal.
        if (!ParseInteger(t[5].text, p.count) || p.count < 1 || (p.count == 1 && p.a != p.b)) {
            error = where + "expected POINTS, a whole number of at least 2 (1 when FROM is TO), not \"" + t[5].text + "\"";
            return false;
        }
        return true;
    }
    if (kind == "uniform") {
        p.kind = Kind::Uniform;
        if (!arity(2, "uniform LOW HIGH") || !Number(t[3], where, "LOW", p.a, error) ||
            !Number(t[4], where, "HIGH", p.b, error)) {
            return false;
        }
        // Written as a negation, the test also refuses NaN, for which every comparison is false.
        // Equal bounds pass and give a constant.
        if (!(p.a <= p.b)) {
            error = where + "expected LOW at most HIGH";
            return false;
        }
        return true;
    }
    if (kind == "normal") {
        p.kind = Kind::Normal;
        if (!arity(2, "normal MEAN DEVIATION") || !Number(t[3], where, "MEAN", p.a, error) ||
            !Number(t[4], where, "DEVIATION", p.b, error)) {
            return false;
        }
        if (!(p.b >= 0)) {
            error = where + "expected a DEVIATION of at least 0";
            return false;
        }
        return true;
    }
    error = where + "expected param NAME values|range|uniform|normal|choice ..., not \"" + kind + "\"";
    return false;
}

// Evenly spaced points of a range, the last one exactly TO.
std::vector<double> RangePoints(const Parameter& p) {
    std::vector<double> points;
    for (long i = 0; i < p.count; ++i) {
        // Each point is worked out from FROM, not from the point before, so rounding errors do not
        // add up. From 20 to 60 in 5 points gives 20, 30, 40, 50 and 60. A single point takes the
        // first branch, so there is no division by zero.
        points.push_back(i == p.count - 1 ? p.b : p.a + (p.b - p.a) * static_cast<double>(i) / (p.count - 1));
    }
    return points;
}

// A uniform number in (0, 1), never 0, for quantiles.
double OpenUniform(SplitMix64& rng) { return (static_cast<double>(rng.Next() >> 11) + 0.5) * 0x1.0p-53; }

// The value of a random parameter at probability p in (0, 1).
std::string Quantile(const Parameter& param, double p, int digits) {
    // One probability is turned into a value of the parameter's own distribution, so Monte-Carlo
    // and Latin hypercube differ only in how they pick p. At p = 0.25, uniform 20 60 gives 30.
    switch (param.kind) {
        case Kind::Uniform: return FormatValue(param.a + (param.b - param.a) * p, digits);
        case Kind::Normal: return FormatValue(param.a + param.b * NormalQuantile(p), digits);
        case Kind::Choice: {
            // The range of p is cut into equal parts, one per choice: with three choices p = 0.5
            // gives 1.5, cut to index 1, the second. Should rounding bring the product up to the
            // number of choices, the last one is taken.
            size_t i = static_cast<size_t>(p * static_cast<double>(param.texts.size()));
            if (i >= param.texts.size()) i = param.texts.size() - 1;
            return param.texts[i];
        }
        // These kinds belong to the grid, which does not come here, and LoadGenerator refuses them
        // for the random methods.
        case Kind::Values:
        case Kind::Range: break;
    }
    return std::string();
}

// Lines may come in any order, so the loop checks only what a line shows by itself. Whatever
// depends on several lines, such as a method without a seed or a parameter kind that does not suit
// the method, is checked after the loop, and cases are built only then.
bool LoadGenerator(const std::string& text, Sweep& sweep, std::string& error) {
    sweep.generated = true;
    std::string scenario, script, prefix = "case";
    int scenarioLine = 0, scriptLine = 0, methodLine = 0;
    bool seedGiven = false;
    Method method = Method::None;
    long samples = 0;
    int digits = kDefaultDigits;
    std::vector<Parameter> params;
    std::set<std::string> seen;  // settings given once

    int lineNo = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        ++lineNo;
        // Some editors put a byte order mark at the start of a file. Left in place, it would
        // become part of the first keyword. The '\r' of Windows line ends is dropped for the same
        // reason.
        if (lineNo == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = At(sweep.file, lineNo);
        std::vector<Token> t;
        if (!Tokenize(line, t, error)) {
            error = where + error;
            return false;
        }
        if (t.empty()) continue;
        const std::string& key = t[0].text;
        // param may repeat, so it is tested first and does not enter the set; its names are
        // checked for repeats on their own.
        if (key != "param" && !seen.insert(key).second && (key == "scenario" || key == "script" || key == "seed" ||
                                                         key == "name" || key == "digits" || key == "grid" ||
                                                         key == "monte-carlo" || key == "latin-hypercube")) {
            error = where + key + " is given twice";
            return false;
        }
        if (key == "scenario" || key == "script") {
            if (t.size() != 2) {
                error = where + "expected " + key + " FILE";
                return false;
            }
            (key == "scenario" ? scenario : script) = t[1].text;
            (key == "scenario" ? scenarioLine : scriptLine) = lineNo;
        } else if (key == "seed") {
            if (t.size() != 2 || !ParseSeed(t[1].text, sweep.baseSeed)) {
                error = where + "expected seed N, a whole number from 0 to 18446744073709551615";
                return false;
            }
            seedGiven = true;
        } else if (key == "name") {
            std::string why;
            // The prefix is tested as the start of a case name. With "-1" added it cannot be
            // digits alone, so a prefix such as 2026 is accepted and the place passed as 0 plays
            // no part.
            if (t.size() != 2 || !CheckCaseName(t[1].text + "-1", 0, why)) {
                error = where + "expected name PREFIX, of letters, digits, '_', '-' and '.'";
                return false;
            }
            prefix = t[1].text;
        } else if (key == "digits") {
            long value = 0;
            if (t.size() != 2 || !ParseInteger(t[1].text, value) || value < 1 || value > kMaxDigits) {
                error = where + "expected digits N, from 1 to " + std::to_string(kMaxDigits);
                return false;
            }
            digits = static_cast<int>(value);
        } else if (key == "grid" || key == "monte-carlo" || key == "latin-hypercube") {
            // A repeated keyword was caught above; this catches two different methods in one file,
            // such as grid and monte-carlo.
            if (method != Method::None) {
                error = where + "one method per sweep: grid, monte-carlo N or latin-hypercube N";
                return false;
            }
            methodLine = lineNo;
            if (key == "grid") {
                method = Method::Grid;
                if (t.size() != 1) {
                    error = where + "expected grid alone: its cases are every combination of the values";
                    return false;
                }
            } else {
                method = key == "monte-carlo" ? Method::MonteCarlo : Method::LatinHypercube;
                if (t.size() != 2 || !ParseInteger(t[1].text, samples) || samples < 1 ||
                    static_cast<uint64_t>(samples) > kMaxCases) {
                    error = where + "expected " + key + " N, the number of cases (1 to " + std::to_string(kMaxCases) + ")";
                    return false;
                }
            }
        } else if (key == "param") {
            if (t.size() < 3) {
                error = where + "expected param NAME values|range|uniform|normal|choice ...";
                return false;
            }
            Parameter p;
            p.name = t[1].text;
            p.line = lineNo;
            std::string why;
            if (!CheckParameterName(p.name, sweep.parameters, why)) {
                error = where + "expected " + why;
                return false;
            }
            if (!ReadParameter(t, where, p, error)) return false;
            // The name and the parameter are added together, so index j means the same parameter
            // in sweep.parameters, params and each case's values.
            sweep.parameters.push_back(p.name);
            params.push_back(std::move(p));
        } else {
            error = where + "expected scenario, script, seed, name, digits, grid, monte-carlo, latin-hypercube or "
                            "param, not \"" + key + "\"";
            return false;
        }
    }
    if (method == Method::None) {
        error = sweep.file + ": no method: expected a line grid, monte-carlo N or latin-hypercube N (or, for a "
                             "table, the header case,scenario,script,seed)";
        return false;
    }
    // A grid's values involve no chance, so it may go without a seed line; its cases still get
    // their seeds from sweep.baseSeed.
    if (!seedGiven && method != Method::Grid) {
        error = At(sweep.file, methodLine) + "random draws need a base seed: expected a line seed N";
        return false;
    }
    for (const Parameter& p : params) {
        const bool gridKind = p.kind == Kind::Values || p.kind == Kind::Range;
        // The two sides differ in both wrong pairings, a draw in a grid and a fixed list in a
        // random method, and the message depends on which it is.
        if (gridKind != (method == Method::Grid)) {
            error = At(sweep.file, p.line) + (method == Method::Grid
                                                  ? "a grid takes values or range, not draws (uniform, normal, choice)"
                                                  : "random draws take uniform, normal or choice, not values or range");
            return false;
        }
    }
    if (!CheckInput(sweep, scenario, scenarioLine, "scenario", error) ||
        !CheckInput(sweep, script, scriptLine, "script", error)) {
        return false;
    }

    // The grid's values as texts: written ones as they are, ranges formatted.
    std::vector<std::vector<std::string>> gridValues;
    // Starting at 1 gives a grid without parameters a single case. Each parameter has at least one
    // text, so the count does not fall to 0.
    uint64_t count = 1;
    if (method == Method::Grid) {
        for (const Parameter& p : params) {
            std::vector<std::string> texts = p.texts;
            if (p.kind == Kind::Range) {
                for (double v : RangePoints(p)) texts.push_back(FormatValue(v, digits));
            }
            count *= texts.size();
            // The limit is tested after every factor, so the product stays small enough not to
            // overflow before it is refused. Three values and a range of 5 points make 15 cases.
            if (count > kMaxCases) {
                error = At(sweep.file, p.line) + "the grid has more than " + std::to_string(kMaxCases) + " cases";
                return false;
            }
            gridValues.push_back(std::move(texts));
        }
    } else {
        count = static_cast<uint64_t>(samples);
    }
    // Latin hypercube: each parameter's strata in an order of its own.
    std::vector<std::vector<uint64_t>> strata(method == Method::LatinHypercube ? params.size() : 0);
    for (size_t j = 0; j < strata.size(); ++j) {
        // Each parameter's generator depends only on the base seed and its place j, so adding a
        // parameter at the end leaves the orders of the earlier ones unchanged.
        SplitMix64 rng(Mix64(sweep.baseSeed ^ kPermutationStream) ^ Mix64(j + 1));
        std::vector<uint64_t>& order = strata[j];
        for (uint64_t i = 0; i < count; ++i) order.push_back(i);
        // This is the Fisher-Yates shuffle from the end down. The draw must include i itself,
        // hence Below(i + 1); leaving it out would force every element to move and so rule out
        // many orders. With one case the loop does not run.
        for (uint64_t i = count - 1; i > 0; --i) std::swap(order[i], order[rng.Below(i + 1)]);
    }

    // Numbers are padded with zeros so that names sort in the order of the cases: 20 cases give
    // case-001 to case-020, and 1500 give four digits. The width comes from the largest number, so
    // the subtraction below cannot wrap.
    const size_t width = std::to_string(count).size() < 3 ? 3 : std::to_string(count).size();
    for (uint64_t i = 0; i < count; ++i) {
        SweepCase c;
        std::string number = std::to_string(i + 1);
        c.name = prefix + "-" + std::string(width - number.size(), '0') + number;
        c.line = methodLine;
        c.scenario = FromSweepDir(sweep, scenario);
        c.script = FromSweepDir(sweep, script);
        c.seed = CaseSeed(sweep.baseSeed, i);
        // Every case has a draw stream of its own, started from its seed. A Monte-Carlo sweep made
        // longer therefore keeps the values of its earlier cases; in a Latin hypercube they
        // change, because the strata depend on the count.
        SplitMix64 draws(c.seed ^ kDrawStream);
        uint64_t rest = i;  // the grid's place, the last parameter fastest
        std::vector<std::string> values(params.size());
        // i is read as a number whose digits have as many values as each parameter. With 2 and 3
        // values, i = 4 gives 4 % 3 = 1 for the second parameter, leaves 4 / 3 = 1, and gives 1 %
        // 2 = 1 for the first: the second value of both.
        for (size_t j = params.size(); j-- > 0;) {
            if (method != Method::Grid) break;
            values[j] = gridValues[j][rest % gridValues[j].size()];
            rest /= gridValues[j].size();
        }
        for (size_t j = 0; j < params.size() && method != Method::Grid; ++j) {
            // One number is drawn per parameter, in order, whatever its kind, so changing one
            // parameter's distribution does not shift the draws of the others.
            const double u = OpenUniform(draws);
            // For a Latin hypercube the draw only picks a point within the case's stratum. With 20
            // cases, stratum 7 and u = 0.5, p is 7.5 / 20 = 0.375. As the strata are a
            // permutation, each twentieth of the distribution is used once per parameter.
            const double p = method == Method::MonteCarlo
                                 ? u
                                 : (static_cast<double>(strata[j][i]) + u) / static_cast<double>(count);
            values[j] = Quantile(params[j], p, digits);
        }
        c.values = std::move(values);
        sweep.cases.push_back(std::move(c));
    }
    return true;
}

// True when the text's first line (less comments and blanks) is a table header.
bool IsTable(const std::string& text) {
    // The test looks at the very first bytes after a byte order mark; a text with anything else
    // ahead of "case," is read as a generator.
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    return text.compare(at, 5, "case,") == 0;
}

}  // namespace

bool LoadSweep(const std::string& file, Sweep& sweep, std::string& error) {
    std::error_code ec;
    // The absolute path is what the cases' files are found from, while messages use the name as
    // the user gave it.
    const std::string path = fs::absolute(file, ec).lexically_normal().string();
    std::string text, reason;
    if (ec || !platform::ReadWholeFile(path, text, reason)) {
        error = "cannot read the sweep file " + file + ": " + reason;
        return false;
    }
    return ParseSweep(text, file, path, sweep, error);
}

bool ParseSweep(const std::string& text, const std::string& file, const std::string& path, Sweep& sweep,
                std::string& error) {
    // Nothing from an earlier use of the object is kept. After a false return it may hold part of
    // the file, so its contents count only on true.
    sweep = Sweep();
    sweep.file = file;
    sweep.path = path;
    if (IsTable(text)) {
        const size_t bom = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        return LoadTable(text.substr(bom), sweep, error);
    }
    return LoadGenerator(text, sweep, error);
}

const SweepCase* FindCase(const Sweep& sweep, const std::string& which) {
    // Names are tried before places. CheckCaseName lets a name of digits stand only at its own
    // place, so the two readings of a number cannot disagree. Otherwise "2" means cases[1], while
    // "0" and numbers past the end find nothing. The pointer leads into sweep.cases and lasts only
    // while that vector is unchanged.
    for (const SweepCase& c : sweep.cases) {
        if (c.name == which) return &c;
    }
    uint64_t place = 0;
    if (ParseSeed(which, place) && place >= 1 && place <= sweep.cases.size()) return &sweep.cases[place - 1];
    return nullptr;
}

bool Substitute(const Sweep& sweep, const SweepCase& c, const std::string& text, const std::string& fileName,
                std::string& out, std::string& error) {
    out.clear();
    out.reserve(text.size());
    int line = 1;
    size_t at = 0;
    // The text is gone through once, and what is put in is not searched again, so a value that
    // itself contains ${ stays as it is. A $ without { after it is copied like any other
    // character.
    while (at < text.size()) {
        const size_t open = text.find("${", at);
        const size_t stop = open == std::string::npos ? text.size() : open;
        // Lines are counted only in the copied stretches. That is enough, since a placeholder that
        // runs over a line end is refused below.
        for (size_t i = at; i < stop; ++i) line += text[i] == '\n';
        out.append(text, at, stop - at);
        if (open == std::string::npos) break;
        const size_t close = text.find('}', open + 2);
        const size_t lineEnd = text.find('\n', open);
        // The closing brace must be on the same line. Otherwise a forgotten one would pair up with
        // a brace far below, and the message would point at the wrong place.
        if (close == std::string::npos || (lineEnd != std::string::npos && close > lineEnd)) {
            error = At(fileName, line) + "${ without a closing }";
            return false;
        }
        const std::string name = text.substr(open + 2, close - open - 2);
        bool found = false;
        for (size_t j = 0; j < sweep.parameters.size(); ++j) {
            if (sweep.parameters[j] == name) {
                out += c.values[j];
                found = true;
            }
        }
        if (name == kBuiltinNames[0]) {
            out += c.name;
            found = true;
        } else if (name == kBuiltinNames[1]) {
            out += std::to_string(c.seed);
            found = true;
        }
        // An unknown name is an error and is not left in the text, so a misspelt parameter shows
        // up before the case runs; the message lists the names that would have worked.
        if (!found) {
            std::string known = "case, seed";
            for (const std::string& p : sweep.parameters) known += ", " + p;
            error = At(fileName, line) + "${" + name + "} is not a name of the sweep " + sweep.file + " (" + known + ")";
            return false;
        }
        at = close + 1;
    }
    return true;
}

}  // namespace app
