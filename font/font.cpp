// Placeholder until the loader lands: the globals only.
#include "font/font.h"

namespace font {
FontImage zeichen;
CharTable buchst_array{};
int above = 0;
int load_font() { return 1; }
std::int32_t fsize(const std::string&) { return 0; }
ParseResult parse_font(std::span<const std::uint8_t>) { return {std::nullopt, "not built yet"}; }
}  // namespace font
