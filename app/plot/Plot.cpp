// korvan-sim plot: reads a trace, writes a gnuplot script with the data
// inline, and has gnuplot draw it. gnuplot runs without a shell, its script
// on standard input; every user text in the script is a quoted string.
#include "plot/Plot.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>

#include <CLI/CLI.hpp>

#include "classes/ClassProfile.h"
#include "ExitStatus.h"
#include "ReadFile.h"
#include "run/Output.h"
#include "run/Session.h"
#include "script/Script.h"

// Turns one or more CSV traces into a picture with a panel for each column and a line for each
// vessel. PlotMain drives the steps in order: ParsePlotColumns resolves the names asked for,
// ReadTrace collects their values by vessel, GnuplotScript turns both into one text, and
// RunGnuplot feeds that to the program. Positions tie the steps together: column i fills values[i]
// of a series and data column i + 2 of the script, and a series' position picks its data block and
// colour. Failures come back as false with a message, which PlotMain prints before it returns
// kExitError.
extern char** environ;

namespace app {

namespace {

// pod, gear and ffds are not in kNamedColumns, so they have to come from a class profile or the
// trace header. ParsePlotColumns refuses the whole list for one unknown name, so renaming one of
// them elsewhere breaks a plot without --columns.
const char* const kDefaultColumns = "height,speed,propellant,pod,gear,ffds";
const char* const kGnuplot = "gnuplot";
const char* const kGnuplotPackage = "gnuplot-nox";
// Picture size by default, pixels.
constexpr int kDefaultWidth = 1200;
constexpr int kDefaultHeight = 800;
constexpr int kMaxPictureSide = 10000;

// Named columns: what a pilot wants to see of a flight, and the parts of
// each craft whose class the program knows.
struct NamedColumn {
    const char* name;
    const char* title;
    const char* unit;
    // Trace column to read. An empty text marks the speed, which ReadTrace works out from vx, vy
    // and vz.
    const char* field;
    // Place of the value inside a packed column, counted from 0, or -1 when the field holds a
    // single number.
    int index;
    const char* fallback;   // column of traces without `field`
    const char* onlyClass;  // "": every vessel
};
// Height and vertical speed are above the ground, or above the reference
// body's mean radius (radial); traces without flight data have only y and vy.
const NamedColumn kNamedColumns[] = {
    {"height", "Height", "m", "altitude_m", -1, "y", ""},
    {"speed", "Speed", "m/s", "", -1, "", ""},
    {"vertical-speed", "Vertical speed", "m/s", "vspeed_m_s", -1, "vy", ""},
    {"horizontal-speed", "Horizontal speed", "m/s", "hspeed_m_s", -1, "", ""},
    {"airspeed", "Airspeed", "m/s", "airspeed_m_s", -1, "", ""},
    {"dynamic-pressure", "Dynamic pressure", "Pa", "dynamic_pressure_pa", -1, "", ""},
    {"pitch", "Pitch", "°", "pitch_deg", -1, "", ""},
    {"bank", "Bank", "°", "bank_deg", -1, "", ""},
    {"heading", "Heading", "°", "heading_deg", -1, "", ""},
    {"latitude", "Latitude", "°", "lat_deg", -1, "", ""},
    {"longitude", "Longitude", "°", "lon_deg", -1, "", ""},
    {"apoapsis", "Apoapsis altitude", "m", "apoapsis_alt_m", -1, "", ""},
    {"periapsis", "Periapsis altitude", "m", "periapsis_alt_m", -1, "", ""},
    {"propellant", "Propellant", "kg", "propellant_kg", -1, "", ""},
    {"empty-mass", "Empty mass", "kg", "empty_mass_kg", -1, "", ""},
};

// The flight's columns, then those of the known classes' parts.
const std::vector<NamedColumn>& NamedColumns() {
    // Built once, on the first call. The entries keep plain pointers to the profiles' texts, so
    // those texts must live as long as the program uses this list. The order here is also the
    // order of names in the help and in the unknown column message.
    static const std::vector<NamedColumn> columns = [] {
        std::vector<NamedColumn> all(std::begin(kNamedColumns), std::end(kNamedColumns));
        for (const ClassProfile* profile : KnownProfiles()) {
            for (const ClassPlotColumn& c : profile->PlotColumns()) {
                all.push_back({c.name, c.title, c.unit, c.field, c.index, "", profile->ClassName()});
            }
        }
        return all;
    }();
    return columns;
}

// The time axis's units, the shortest first, and the run up to which each
// is used, s.
struct TimeScale {
    TimeUnit unit;
    // The limit itself still belongs to the unit: 300 s is shown in seconds, 301 s in minutes.
    // Rows must stay sorted by it, because ChooseTimeUnit takes the first that fits.
    double upTo;
};
const TimeScale kTimeScales[] = {
    {{"s", 1}, 300},
    {{"min", 60}, 3 * 3600},
    {{"h", 3600}, std::numeric_limits<double>::infinity()},
};
// Ticks of the time axis at most across the figure's width, so that their
// labels never run together.
constexpr int kMaxTimeTicks = 8;
// Where the panels end and the legend stands, as fractions of the figure's
// height from its bottom.
constexpr double kPanelsTop = 0.87;
// Must stay above kPanelsTop, or the legend would be drawn over the top row of panels.
constexpr double kLegendTop = 0.945;

// A round step (1, 2 or 5 times a power of ten) that cuts `span` into at
// most `ticks` parts.
double TickStep(double span, int ticks) {
    const double raw = span / std::max(1, ticks);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) return m * power;
    }
    // For a positive, finite span the loop's last try, 10 times the power, already reaches raw;
    // only rounding in the logarithm can lead here.
    return 10 * power;
}

// Packed trace columns and the prefix that picks one of their values.
struct PackedColumn {
    // Text before the colon in a name such as anim:2; the number after it is the index into the
    // field.
    const char* prefix;
    const char* field;
    const char* title;
    const char* unit;
};
const PackedColumn kPackedColumns[] = {
    {"anim", "anim_states", "Animation", "state"},
    {"mesh", "meshes_shown", "Mesh", "1 shown, 0 hidden"},
    {"thruster", "thruster_levels", "Thruster level", "level"},
    {"thrust-max", "thruster_max_n", "Thruster maximum", "N"},
};

// Empty parts are kept, so "a;;b" gives three parts and an empty text gives one. ReadTrace needs
// this, as the place of a value in a packed column is its index.
std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (c == separator) {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

bool EndsWith(const std::string& text, const char* end) {
    const size_t n = std::strlen(end);
    // The text must be longer than the ending, so a field that consists of the ending alone does
    // not match.
    return text.size() > n && text.compare(text.size() - n, n, end) == 0;
}

const char* UnitOf(const std::string& field) {
    if (field == "x" || field == "y" || field == "z") return "m";
    if (field == "vx" || field == "vy" || field == "vz") return "m/s";
    if (field == "ground") return "1 on the ground";
    if (field == "time") return "s";
    if (EndsWith(field, "_kg")) return "kg";
    // Has to be tested before "_s": vspeed_m_s ends with both and would otherwise be labelled as
    // seconds.
    if (EndsWith(field, "_m_s")) return "m/s";
    if (EndsWith(field, "_m")) return "m";
    if (EndsWith(field, "_deg")) return "°";
    if (EndsWith(field, "_s")) return "s";
    return "";
}

// One CSV line split into fields ("" quotes a quote inside a quoted field).
bool SplitCsv(const std::string& line, std::vector<std::string>& fields) {
    fields.clear();
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == ',') {
            fields.push_back(field);
            // Carriage returns outside quotes are dropped, so lines that end in \r\n give the same
            // fields as those that end in \n.
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    fields.push_back(field);
    return !quoted;
}

// A text as a gnuplot single-quoted string, on one line.
std::string GnuplotString(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "''";
        else if (c == '\n' || c == '\r') out += ' ';
        else out += c;
    }
    return out + "'";
}

std::string Number(double v) {
    // gnuplot takes NaN as an undefined point, so a missing value leaves a gap in the line while
    // the row keeps its number of fields.
    if (!std::isfinite(v)) return "NaN";
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

// The gnuplot program on PATH, or "" when there is none.
std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return std::string();
    for (const std::string& dir : SplitList(path, ':')) {
        // An empty entry in PATH stands for the current directory.
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        // The execute bit on a directory means that it can be entered, so access alone would
        // accept a folder named like the program.
        if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) return candidate;
    }
    return std::string();
}

// Runs gnuplot with the script on its standard input. False with a message.
bool RunGnuplot(const std::string& program, const std::string& script, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = "cannot start gnuplot: no pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // The child must not keep the write end of the pipe: gnuplot would then hold its own input
    // open and never see its end.
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Its output goes to the picture's file; nothing of it belongs on ours.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // argv needs a writable char*, which the const program path cannot give, hence the copy.
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns its error number directly, with 0 for success. The child gets this
    // process's environment, and its standard error is left as it is, so gnuplot's messages reach
    // the user.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (spawned != 0) {
        close(fds[1]);
        error = "cannot start " + program;
        return false;
    }
    size_t written = 0;
    while (written < script.size()) {
        // write may take only part of the script, so the loop goes on from what has been taken so
        // far.
        const ssize_t n = write(fds[1], script.data() + written, script.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    // Closing the pipe is what ends gnuplot's input. It must come before waitpid, or each process
    // would wait for the other.
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Success needs all three: the whole script taken, a normal exit rather than a signal, and
    // exit status 0.
    if (written < script.size() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "gnuplot could not draw the picture (its messages are above)";
        return false;
    }
    return true;
}

}  // namespace

// Each name is tried as a named column, then as prefix:N, then as a plain trace column, and the
// first kind that knows it wins. No trace is open yet, so whether a file really has the field is
// settled later, in ReadTrace. On failure `columns` keeps the names resolved before the bad one.
bool ParsePlotColumns(const std::string& list, std::vector<PlotColumn>& columns, std::string& error) {
    columns.clear();
    const std::vector<std::string> fixed = SplitList(TraceHeader(), ',');
    for (const std::string& name : SplitList(list, ',')) {
        PlotColumn c;
        c.name = name;
        bool known = false;
        for (const NamedColumn& n : NamedColumns()) {
            if (name == n.name) {
                // The sixth value sets the speed flag, which follows from the empty field text.
                c = PlotColumn{name, n.title, n.unit, n.field, n.index, std::string(n.field).empty(), n.fallback,
                               n.onlyClass};
                known = true;
            }
        }
        const size_t colon = name.find(':');
        for (const PackedColumn& p : kPackedColumns) {
            long index = 0;
            // The whole text before the colon must equal the prefix. For anim:2 the colon is at 4,
            // "anim" matches and 2 is parsed, which gives the title "Animation 2" and index 2 into
            // anim_states; anim:-1 and anim:x are refused.
            if (!known && colon != std::string::npos && name.compare(0, colon, p.prefix) == 0 &&
                ParseInteger(name.substr(colon + 1), index) && index >= 0) {
                c = PlotColumn{name, std::string(p.title) + " " + std::to_string(index), p.unit, p.field,
                               static_cast<int>(index), false, "", ""};
                known = true;
            }
        }
        for (const std::string& f : fixed) {
            // A packed field holds a list of values and no single number to draw, so its bare name
            // is refused and the prefix:N form is needed.
            const bool packed = f == "anim_states" || f == "meshes_shown" || f == "thruster_levels" ||
                                f == "thruster_max_n" || f == "vessel" || f == "frame" || f == "class" || f == "body";
            if (!known && name == f && !packed) {
                c = PlotColumn{name, name, UnitOf(name), name, -1, false, "", ""};
                known = true;
            }
        }
        if (!known) {
            std::string names;
            for (const NamedColumn& n : NamedColumns()) names += std::string(names.empty() ? "" : ", ") + n.name;
            error = "unknown column \"" + name + "\" (" + names +
                    ", a trace column such as x or vy, or anim:N, mesh:N, thruster:N, thrust-max:N)";
            return false;
        }
        columns.push_back(c);
    }
    return true;
}

// Reads the header into a map from name to position, then adds one time and one value for each
// column with every row of a wanted vessel. Hence time and each values[i] of a series have the
// same length, and GnuplotScript relies on that when it reads them by one row number. An empty
// `vessels` takes every vessel, in the order of first appearance.
bool ReadTrace(const std::string& text, const std::string& fileName, const std::vector<PlotColumn>& columns,
               const std::vector<std::string>& vessels, std::vector<PlotSeries>& series, std::string& error) {
    series.clear();
    std::map<std::string, size_t> at;  // field name -> index in a row
    std::map<std::string, size_t> seriesOf;
    // Vessels asked for by name get their series before any row is read. This keeps the order of
    // the request, and one without rows can be found at the end.
    for (const std::string& v : vessels) {
        seriesOf[v] = series.size();
        series.push_back(PlotSeries{v, "", v, {}, std::vector<std::vector<double>>(columns.size())});
    }
    std::vector<std::string> fieldOf(columns.size());  // the column each reads in this trace
    std::vector<std::string> fields;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        const std::string where = fileName + ":" + std::to_string(lineNo) + ": ";
        if (!SplitCsv(line, fields)) {
            error = where + "a quoted field has no closing quote";
            return false;
        }
        if (lineNo == 1) {
            for (size_t i = 0; i < fields.size(); ++i) at[fields[i]] = i;
            for (const char* needed : {"time", "vessel"}) {
                if (!at.count(needed)) {
                    error = where + "not a korvan-sim trace: the header has no \"" + needed + "\" column";
                    return false;
                }
            }
            // Missing columns are reported while reading the header, so the rows below can look up
            // their fields without checking again.
            for (const PlotColumn& c : columns) {
                for (const char* f : {"vx", "vy", "vz"}) {
                    if (c.speed && !at.count(f)) {
                        error = where + "the trace has no column " + f;
                        return false;
                    }
                }
            }
            for (size_t i = 0; i < columns.size(); ++i) {
                const PlotColumn& c = columns[i];
                if (c.speed) continue;
                // The fallback is used only when the trace lacks the field itself: height reads
                // altitude_m, or y in a trace without it. If both are missing, the message names
                // the first.
                fieldOf[i] = at.count(c.field) || c.fallback.empty() ? c.field : c.fallback;
                if (!at.count(fieldOf[i])) {
                    error = where + "the trace has no column " + c.field;
                    return false;
                }
            }
            continue;
        }
        // Stands after the header step, so a blank first line is still taken as a header and
        // refused, while blank lines further down are skipped.
        if (line.empty() || line == "\r") continue;
        // Checked before the lookups by header position below. A row with more fields than the
        // header passes, and the extra ones are ignored.
        if (fields.size() < at.size()) {
            error = where + "the row has " + std::to_string(fields.size()) + " fields, the header " +
                    std::to_string(at.size());
            return false;
        }
        auto number = [&](const std::string& field, double& value) {
            return ParseNumber(fields[at[field]], value);
        };
        const std::string& vessel = fields[at["vessel"]];
        auto found = seriesOf.find(vessel);
        if (found == seriesOf.end()) {
            // Rows of other vessels are left here, before their numbers are parsed, so an
            // unreadable time in them does not stop the reading.
            if (!vessels.empty()) continue;
            found = seriesOf.emplace(vessel, series.size()).first;
            series.push_back(PlotSeries{vessel, "", vessel, {}, std::vector<std::vector<double>>(columns.size())});
        }
        PlotSeries& s = series[found->second];
        // Set again with each row, so the class in the vessel's last row is the one that counts.
        if (at.count("class")) s.className = fields[at["class"]];
        double t = 0;
        if (!number("time", t)) {
            error = where + "time \"" + fields[at["time"]] + "\" is not a number";
            return false;
        }
        s.time.push_back(t);
        for (size_t i = 0; i < columns.size(); ++i) {
            const PlotColumn& c = columns[i];
            // Stays NaN when the text is no number or a packed list is too short. The value is
            // added all the same, which keeps the columns level with the times; only an unreadable
            // time is an error.
            double v = std::numeric_limits<double>::quiet_NaN();
            if (c.speed) {
                double vx = 0, vy = 0, vz = 0;
                if (number("vx", vx) && number("vy", vy) && number("vz", vz)) v = std::sqrt(vx * vx + vy * vy + vz * vz);
            } else if (c.index >= 0) {
                const std::vector<std::string> packed = SplitList(fields[at[fieldOf[i]]], ';');
                double value = 0;
                if (static_cast<size_t>(c.index) < packed.size() && ParseNumber(packed[static_cast<size_t>(c.index)], value)) {
                    v = value;
                }
            } else {
                double value = 0;
                if (number(fieldOf[i], value)) v = value;
            }
            s.values[i].push_back(v);
        }
    }
    if (lineNo == 0) {
        error = fileName + ": the trace is empty";
        return false;
    }
    for (const PlotSeries& s : series) {
        // Only a vessel asked for by name can be empty here, as the others get their series from a
        // row.
        if (s.time.empty()) {
            error = fileName + ": no rows of vessel \"" + s.vessel + "\"";
            return false;
        }
    }
    if (series.empty()) {
        error = fileName + ": the trace has no rows";
        return false;
    }
    return true;
}

// 600 s is above 300 and below 10800, so it is shown in minutes. The last limit is infinite, so
// only NaN, which fails every comparison, gets past the loop.
TimeUnit ChooseTimeUnit(double seconds) {
    for (const TimeScale& t : kTimeScales) {
        if (seconds <= t.upTo) return t.unit;
    }
    return kTimeScales[0].unit;
}

// Builds the text in the order gnuplot needs it: terminal and output, the data blocks, one plot
// for each panel, and the legend last. Settings stay in force from one panel to the next, so
// whatever one panel changes the next must set again.
std::string GnuplotScript(const std::vector<PlotColumn>& columns, const std::vector<PlotSeries>& series,
                          const std::string& output, const std::string& title, int width, int height) {
    const bool svg = output.size() >= 4 && output.compare(output.size() - 4, 4, ".svg") == 0;
    double first = std::numeric_limits<double>::infinity(), last = -first;
    for (const PlotSeries& p : series) {
        for (double t : p.time) {
            first = std::min(first, t);
            last = std::max(last, t);
        }
    }
    // The unit follows the largest time shown, not the length of the run: a trace from 1000 s to
    // 1100 s is labelled in minutes because its labels reach 18.3. Without rows `last` is not
    // finite and 0 is used.
    const TimeUnit unit = ChooseTimeUnit(std::isfinite(last) ? last - std::min(first, 0.0) : 0);
    std::string s;
    // noenhanced makes gnuplot print underscores and carets in names as they are, where it would
    // otherwise turn them into subscripts and superscripts.
    s += svg ? "set terminal svg noenhanced size " : "set terminal pngcairo noenhanced size ";
    s += std::to_string(width) + "," + std::to_string(height) + "\n";
    s += "set output " + GnuplotString(output) + "\n";
    for (size_t v = 0; v < series.size(); ++v) {
        // Blocks are named by number, so a vessel's name never has to be a valid gnuplot
        // identifier.
        s += "$vessel" + std::to_string(v) + " << EOD\n";
        const PlotSeries& p = series[v];
        for (size_t r = 0; r < p.time.size(); ++r) {
            s += Number(p.time[r] / unit.seconds);
            for (size_t c = 0; c < columns.size(); ++c) s += " " + Number(p.values[c][r]);
            s += "\n";
        }
        s += "EOD\n";
    }
    // Which series each panel draws: those of its class with a value.
    auto drawn = [&](size_t c, size_t v) {
        const PlotSeries& p = series[v];
        // A series from a trace without a class column has no class name; it passes here and is
        // judged by its values alone.
        if (!columns[c].onlyClass.empty() && !p.className.empty() && p.className != columns[c].onlyClass) return false;
        for (double x : p.values[c]) {
            if (std::isfinite(x)) return true;
        }
        return false;
    };
    // Up to three panels are stacked in one column, more go into two. The row count is rounded up:
    // 5 panels in 2 columns give (5 + 1) / 2 = 3 rows.
    const size_t cols = columns.size() > 3 ? 2 : 1;
    const size_t rows = (columns.size() + cols - 1) / cols;
    // The panels leave the top of the figure to the title and the one
    // legend, which is drawn last over the whole figure.
    s += "set multiplot title " + GnuplotString(title) + "\n";
    s += "set grid\nunset key\nset autoscale xfix\n";
    const std::string timeLabel = GnuplotString(std::string("time (") + unit.name + ")");
    s += "set xtics autofreq\nset mxtics\n";
    const double span = std::isfinite(last) ? (last - first) / unit.seconds : 0;
    // Two columns leave each panel half of the ticks. For a run of 10 min one column gets a step
    // of 2 (10 / 8 = 1.25), two columns get 5 (10 / 4 = 2.5). Without a span gnuplot's own ticks
    // stay.
    if (span > 0) s += "set xtics " + Number(TickStep(span, kMaxTimeTicks / static_cast<int>(cols))) + "\n";
    for (size_t c = 0; c < columns.size(); ++c) {
        // A value that never changes gets a range around it, not gnuplot's
        // warning about an empty one.
        double low = std::numeric_limits<double>::infinity(), high = -low;
        for (size_t v = 0; v < series.size(); ++v) {
            if (!drawn(c, v)) continue;
            for (double x : series[v].values[c]) {
                if (std::isfinite(x)) {
                    low = std::min(low, x);
                    high = std::max(high, x);
                }
            }
        }
        if (!std::isfinite(low)) {
            low = 0;
            high = 0;
        }
        if (low == high) {
            // A part that stays at 1 for the whole run gets the range 0 to 2, so its line lies in
            // the middle of the panel. A panel without values gets -1 to 1.
            s += "set yrange [" + Number(low - 1) + ":" + Number(high + 1) + "]\n";
        } else {
            // Undoes the fixed range that an earlier panel may have set.
            s += "set autoscale y\n";
        }
        // Only the bottom row names the time axis: the others' labels would
        // run into the titles below them.
        s += c + cols >= columns.size() ? "set xlabel " + timeLabel + "\n" : "unset xlabel\n";
        // Panels fill row by row from the top, while gnuplot measures from the bottom. With six
        // panels in two columns and three rows, panel 0 starts at 0,0.58 (0.87 * 2 / 3) and panel
        // 5 at 0.5,0; each is 0.5 wide and 0.29 high.
        s += "set origin " + Number(static_cast<double>(c % cols) / cols) + "," +
             Number(kPanelsTop * (1 - static_cast<double>(c / cols + 1) / rows)) + "\n";
        s += "set size " + Number(1.0 / cols) + "," + Number(kPanelsTop / rows) + "\n";
        s += "set title " + GnuplotString(columns[c].title) + "\n";
        s += "set ylabel " + GnuplotString(columns[c].unit) + "\n";
        std::string plot;
        for (size_t v = 0; v < series.size(); ++v) {
            if (!drawn(c, v)) continue;
            // Column 1 of a block is the time, so values start at column 2. The colour is the
            // series' number plus one in every panel and in the legend, so a vessel keeps its
            // colour even where others are left out.
            plot += std::string(plot.empty() ? "plot " : ", ") + "$vessel" + std::to_string(v) + " using 1:" +
                    std::to_string(c + 2) + " with lines lw 2 lc " + std::to_string(v + 1) + " notitle";
        }
        // A panel no vessel has a value for stays, empty, in its place.
        s += plot.empty() ? "plot NaN notitle\n" : plot + "\n";
    }
    // The legend: one entry per series, in its colour, across the top (an
    // empty plot of a line outside its range carries the entries).
    s += "set origin 0,0\nset size 1,1\nunset title\nunset border\nunset tics\nunset grid\n"
         "unset xlabel\nunset ylabel\nset xrange [0:1]\nset yrange [0:1]\n"
         "set key horizontal center top at screen 0.5," + Number(kLegendTop) + "\nplot 2 notitle";
    for (size_t v = 0; v < series.size(); ++v) {
        s += ", keyentry with lines lw 2 lc " + std::to_string(v + 1) + " title " + GnuplotString(series[v].label);
    }
    // Ending the multiplot completes the page, and set output without a name closes the picture's
    // file.
    s += "\nunset multiplot\nset output\n";
    return s;
}

int PlotMain(int argc, const char* const* argv) {
    std::vector<std::string> traces;
    std::string output, columnList = kDefaultColumns, title;
    std::vector<std::string> vessels;
    int width = kDefaultWidth, height = kDefaultHeight;
    CLI::App app{"korvan-sim plot: draw a trace of korvan-sim run --trace (or fly --trace) with gnuplot.",
                 "korvan-sim plot"};
    app.add_option("TRACE", traces, "Trace files (CSV) of runs; several are drawn in one figure to compare them.")
        ->type_name("TRACE.csv")
        ->required();
    app.add_option("-o,--output", output, "Picture to write; .png or .svg.")->type_name("FILE")->required();
    app.add_option("--columns", columnList, "What to draw against time, one panel each.")
        ->type_name("LIST")
        ->capture_default_str();
    app.add_option("--vessel", vessels, "A vessel to draw (repeat for more; default: every vessel).")
        ->type_name("NAME");
    std::string scriptCopy;
    app.add_option("--gnuplot", scriptCopy, "Also write the gnuplot script, with the data it draws, to FILE.")
        ->type_name("FILE");
    app.add_option("--title", title, "Title above the panels (default: the traces' file names).")->type_name("TEXT");
    app.add_option("--width", width, "Picture width, pixels.")->capture_default_str()->check(CLI::Range(100, kMaxPictureSide));
    app.add_option("--height", height, "Picture height, pixels.")->capture_default_str()->check(CLI::Range(100, kMaxPictureSide));
    std::string named;
    for (const NamedColumn& n : NamedColumns()) named += std::string(named.empty() ? "" : ", ") + n.name + " (" + n.unit + ")";
    app.footer("\nColumns: " + named +
               ";\nany trace column (x, y, z, vx, vy, vz, ground, propellant_kg, empty_mass_kg, altitude_m, "
               "vspeed_m_s, lat_deg ...);\n"
               "anim:N, mesh:N, thruster:N, thrust-max:N for one value of the packed columns, N counting\n"
               "from 0 in the order the vessel's class created them (anim:0 is the first animation).\n"
               "Needs gnuplot (Debian's gnuplot-nox package).");
    try {
        // Leaves out the program's own name, so the word plot takes its place as the first
        // argument and is not read as a trace.
        app.parse(argc - 1, argv + 1);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        // A request for help also arrives as a ParseError, with exit code 0. Every other code of
        // the parser becomes kExitError.
        return e.get_exit_code() == 0 ? kExitOk : kExitError;
    }
    auto fail = [](const std::string& message) {
        std::cerr << "korvan-sim plot: " << message << '\n';
        return kExitError;
    };
    const bool png = output.size() >= 4 && output.compare(output.size() - 4, 4, ".png") == 0;
    const bool svg = output.size() >= 4 && output.compare(output.size() - 4, 4, ".svg") == 0;
    if (!png && !svg) return fail("the picture " + output + " must end in .png or .svg");
    // gnuplot, told to write where it cannot, draws onto its standard output
    // instead: the picture's bytes would fill the terminal.
    {
        std::error_code ec;
        const std::filesystem::path picture(output);
        // A bare file name has no parent path and would give an empty folder, so the current one
        // is checked instead.
        const std::filesystem::path folder = picture.has_parent_path() ? picture.parent_path() : ".";
        if (!std::filesystem::is_directory(folder, ec)) {
            return fail("cannot write the picture " + output + ": the folder " + folder.string() + " does not exist");
        }
        if (std::filesystem::is_directory(picture, ec)) {
            return fail("cannot write the picture " + output + ": it is a folder");
        }
    }
    std::vector<PlotColumn> columns;
    std::string error, text;
    if (!ParsePlotColumns(columnList, columns, error)) return fail(error);
    std::vector<PlotSeries> series;
    std::string names;
    for (const std::string& trace : traces) {
        std::string reason;
        if (!platform::ReadWholeFile(trace, text, reason)) return fail("cannot read the trace " + trace + ": " + reason);
        std::vector<PlotSeries> read;
        // With several traces a vessel need not be in each of them.
        if (!ReadTrace(text, trace, columns, traces.size() == 1 ? vessels : std::vector<std::string>(), read, error)) {
            return fail(error);
        }
        for (PlotSeries& p : read) {
            const bool wanted = vessels.empty() || std::find(vessels.begin(), vessels.end(), p.vessel) != vessels.end();
            if (!wanted) continue;
            // The same vessel can occur in several traces, so its legend entry also names the
            // file. `vessel` itself stays unchanged for the check by name below.
            if (traces.size() > 1) p.label = p.vessel + " (" + trace + ")";
            series.push_back(std::move(p));
        }
        names += (names.empty() ? "" : ", ") + trace;
    }
    for (const std::string& v : vessels) {
        bool found = false;
        for (const PlotSeries& p : series) found = found || p.vessel == v;
        if (!found) return fail("no rows of vessel \"" + v + "\" in " + names);
    }
    const std::string gnuplot = FindOnPath(kGnuplot);
    if (gnuplot.empty()) {
        return fail(std::string("gnuplot is not installed; install Debian's ") + kGnuplotPackage +
                    " package (apt-get install " + kGnuplotPackage + ")");
    }
    const std::string script = GnuplotScript(columns, series, output, title.empty() ? names : title, width, height);
    // Written before gnuplot runs, so the script is there to look at even when the drawing fails.
    if (!scriptCopy.empty()) {
        std::ofstream copy(scriptCopy, std::ios::binary | std::ios::trunc);
        copy << script;
        // Closing first sends out what is still buffered, so the test below also sees an error
        // that appears only then.
        copy.close();
        if (!copy) return fail("cannot write the gnuplot script " + scriptCopy);
    }
    if (!RunGnuplot(gnuplot, script, error)) return fail(error);
    std::error_code ec;
    // An exit status of 0 alone does not show that there is a picture, so the file itself is
    // looked for.
    if (!std::filesystem::is_regular_file(output, ec)) return fail("gnuplot wrote no picture " + output);
    return kExitOk;
}

}  // namespace app
