// Placeholder until the renderer lands.
#include "render/render.h"
namespace render {
void draw_text(std::int16_t, std::int16_t, std::int16_t, const char*) {}
void reset_draw_state() {}
}  // namespace render
