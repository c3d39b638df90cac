// A picture read back from a window, written as a PNG file.
#pragma once

#include <string>

#include "harness.h"

namespace shots {

// Writes img to path: indexed colour when it has at most 256 colours (every
// 8-bit program's picture), 8-bit RGB otherwise. False on any failure.
bool write_png(const std::string &path, const e2e::Image &img);

} // namespace shots
