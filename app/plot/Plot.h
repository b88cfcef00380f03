// korvan-sim plot: pictures of a run's trace through gnuplot.
#pragma once

#include <string>
#include <vector>

namespace app {

// One curve source of a trace: a name the user gives and how to read it.
struct PlotColumn {
    std::string name;   // as given: "height", "vy", "anim:7"
    std::string title;  // panel title
    std::string unit;   // y axis label
    std::string field;  // trace column read ("" with `speed`)
    int index = -1;     // packed columns (anim_states...): the value's index
    bool speed = false; // the length of (vx, vy, vz)
};

// Reads a column list ("height,speed,anim:7"). False with a message naming
// an unknown column.
bool ParsePlotColumns(const std::string& list, std::vector<PlotColumn>& columns, std::string& error);

// The series of a trace: per vessel, the time and one value per column
// (NaN where the vessel has no such value).
struct PlotSeries {
    std::string vessel;
    std::vector<double> time;
    std::vector<std::vector<double>> values;  // [column][row]
};

// Reads a trace (CSV as korvan-sim writes it) for the given columns and
// vessels (empty: every vessel, in the order they first appear). False with
// a message naming the line for a trace that cannot be read.
bool ReadTrace(const std::string& text, const std::string& fileName, const std::vector<PlotColumn>& columns,
               const std::vector<std::string>& vessels, std::vector<PlotSeries>& series, std::string& error);

// The gnuplot script that draws the series into `output` (.png or .svg).
std::string GnuplotScript(const std::vector<PlotColumn>& columns, const std::vector<PlotSeries>& series,
                          const std::string& output, const std::string& title, int width, int height);

// korvan-sim plot with its command line (argv[1] is "plot"); the exit status.
int PlotMain(int argc, const char* const* argv);

}  // namespace app
