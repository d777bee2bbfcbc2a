// Reads the d of an SVG path made of M, L, A and Z (absolute or relative)
// back into strokes of vertices with bulges, y turned upward again, so a
// drawing written as SVG can be compared with the geometry it came from.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct PathVertex {
  double x = 0, y = 0;
  double bulge = 0;  // of the piece that ends here, tan(sweep / 4), counterclockwise positive (y upward)
};

// One subpath (from an M); nullopt with the reason when `d` uses anything
// else or an arc is not circular.
std::optional<std::vector<std::vector<PathVertex>>> read_path(const std::string& d, std::string& error);

}  // namespace test_support
