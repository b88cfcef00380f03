// printf-style formatting into a std::string, for the runner's readouts.
#pragma once

#include <string>

namespace app {

// The whole text, however long.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace app
