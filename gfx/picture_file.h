// Inside gfx/ only: putting a finished file in place without ever leaving a
// truncated one under the target's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

// Writes `bytes` to a new file beside `path`, flushes it to disk and renames
// it to `path`; a `path` that names a device or FIFO is written to directly.
// Returns "" on success, else the reason (the new file removed).
std::string replace_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace gfx
