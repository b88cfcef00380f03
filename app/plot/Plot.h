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
    // Read instead of `field` from a trace without it (one written before
    // the trace had flight data): "y" for the height in the flat world.
    std::string fallback;
    // Drawn only for vessels of this class (a part of the craft); "": all.
    std::string onlyClass;
};

// Reads a column list ("height,speed,anim:7"). False with a message naming
// an unknown column.
bool ParsePlotColumns(const std::string& list, std::vector<PlotColumn>& columns, std::string& error);

// The series of a trace: per vessel, the time and one value per column
// (NaN where the vessel has no such value).
struct PlotSeries {
    std::string vessel;
    std::string className;  // "" when the trace does not say
    std::string label;      // in the legend: the vessel, with its trace when several are drawn
    std::vector<double> time;
    std::vector<std::vector<double>> values;  // [column][row]
};

// Reads a trace (CSV as korvan-sim writes it) for the given columns and
// vessels (empty: every vessel, in the order they first appear). False with
// a message naming the line for a trace that cannot be read.
bool ReadTrace(const std::string& text, const std::string& fileName, const std::vector<PlotColumn>& columns,
               const std::vector<std::string>& vessels, std::vector<PlotSeries>& series, std::string& error);

// The unit the time axis is drawn in for a run of `seconds`: s, min or h,
// with how many seconds one of it is.
struct TimeUnit {
    const char* name;
    double seconds;
};
TimeUnit ChooseTimeUnit(double seconds);

// The gnuplot script that draws the series into `output` (.png or .svg):
// one panel per column, one legend for the figure, each vessel in the same
// colour in every panel and only in the panels that concern it.
std::string GnuplotScript(const std::vector<PlotColumn>& columns, const std::vector<PlotSeries>& series,
                          const std::string& output, const std::string& title, int width, int height);

// korvan-sim plot with its command line (argv[1] is "plot"); the exit status.
int PlotMain(int argc, const char* const* argv);

}  // namespace app
