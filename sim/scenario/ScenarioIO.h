// What the scenario reader and writer share: the handles that vessels get
// for their blocks, and number reading and writing.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "scenario/Scenario.h"
#include "world/World.h"

namespace sim {

const uint32_t kReaderMagic = 0x4b524452;  // "KRDR"
const uint32_t kWriterMagic = 0x4b575254;  // "KWRT"

// A vessel's block, handed out line by line without leading blanks.
struct BlockReader {
    uint32_t magic = kReaderMagic;
    const std::vector<std::pair<int, std::string>>* lines = nullptr;  // line number, text
    size_t next = 0;
    std::string current;  // the line last handed out (the vessel may write into it)
    ScenarioState* state = nullptr;
};

// Collects the lines one vessel writes.
struct LineWriter {
    uint32_t magic = kWriterMagic;
    std::vector<VesselLine>* lines = nullptr;
};

std::string Where(const std::string& source, int line);
std::string Trim(const std::string& s);

// Reads exactly n finite numbers (blank-separated) of at most `limit` in size.
bool ReadNumbers(const char* text, double* out, int n, double limit = 1e300);
std::string VectorText(const VECTOR3& v, double scale = 1.0, int maxPrecision = 17);

}  // namespace sim
