// Where the tests find real SHX fonts: the folder SHXTEXT_TEST_FONTS names,
// else the fonts kept beside the project (../shared/fonts). A test that
// needs them skips, saying why, where they are not there.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace test_support {

// The folder, with a slash at its end.
inline std::string real_fonts_folder() {
  const char* chosen = std::getenv("SHXTEXT_TEST_FONTS");
  std::string folder = chosen != nullptr && chosen[0] != '\0' ? chosen : SHXTEXT_SOURCE_DIR "/../shared/fonts";
  if (folder.back() != '/') folder += '/';
  return folder;
}

// Why a test that needs the folder, and the files `names` in it, cannot
// run; empty when they are there.
inline std::string missing_real_fonts(std::initializer_list<std::string_view> names = {}) {
  const std::string folder = real_fonts_folder();
  const std::string hint = " (SHXTEXT_TEST_FONTS=DIR names a folder of SHX fonts to test with)";
  if (!std::filesystem::is_directory(folder)) return "no folder of real fonts at " + folder + hint;
  for (const std::string_view name : names) {
    if (!std::filesystem::exists(folder + std::string(name))) return "no " + std::string(name) + " in " + folder + hint;
  }
  return "";
}

}  // namespace test_support

// Skips the test, saying why, unless the folder and the files named (string
// literals, in the folder) are there.
#define SHXTEXT_SKIP_WITHOUT_REAL_FONTS(...)                                                          \
  if (const std::string why_skipped = ::test_support::missing_real_fonts({__VA_ARGS__}); !why_skipped.empty()) \
  GTEST_SKIP() << why_skipped

// The seven shapes fonts kept beside the project, which several tests draw.
#define SHXTEXT_REAL_SHAPES_FONTS                                                                    \
  "hershey-vec-cyrillic.shx", "hershey-list-timesr.shx", "hershey-scaled-timesib.shx",              \
      "hershey-compose-rowmant.shx", "hershey-vec-timesr-above10.shx", "kst32b-ascii.shx", \
      "librecad-iso-arcs.shx"
