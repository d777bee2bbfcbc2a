// Which screen a run gets, decided from the environment's values alone.
#include <optional>
#include <string>

#include "gfx/gfx.h"

namespace gfx {
namespace {

constexpr const char* default_image_path = "shxtext.png";

// An empty value counts as unset, as with most variables of this kind.
bool given(const std::optional<std::string>& value) { return value && !value->empty(); }

ScreenPlan plan_for(const ScreenEnvironment& environment) {
  if (!given(environment.screen)) {
    // With no display named no window could appear where the user looks, so
    // SDL is not even started (it would fall back to drivers that show
    // nothing, and its Wayland library complains on stderr).
    if (environment.display_named) {
      return environment.on_terminal ? ScreenPlan::window_else_terminal : ScreenPlan::window_else_image;
    }
    return environment.on_terminal ? ScreenPlan::terminal_else_image : ScreenPlan::image;
  }
  if (*environment.screen == "window") return environment.display_named ? ScreenPlan::window : ScreenPlan::no_display;
  if (*environment.screen == "terminal") {
    return environment.on_terminal ? ScreenPlan::terminal : ScreenPlan::no_terminal;
  }
  if (*environment.screen == "image") return ScreenPlan::image;
  return ScreenPlan::unknown;
}

}  // namespace

ScreenChoice choose_screen(const ScreenEnvironment& environment) {
  ScreenChoice choice;
  choice.plan = plan_for(environment);
  choice.save_with_window = given(environment.image);
  choice.image_path = choice.save_with_window ? *environment.image : default_image_path;
  return choice;
}

bool is_display_driver(const std::string& driver_name) {
  // SDL's "dummy" and "offscreen" drivers accept windows that nobody sees.
  return !driver_name.empty() && driver_name != "dummy" && driver_name != "offscreen";
}

}  // namespace gfx
