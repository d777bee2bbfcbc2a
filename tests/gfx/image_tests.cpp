// The image screen: the PNG read back with libpng, where it goes, and saves that fail.
#include <array>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gfx/gfx.h"
#include "gfx_test_support.h"
#include "platform/console.h"

namespace {

using gfx_test::ChildResult;
using gfx_test::run_in_child;
using gfx_test::ScopedEnvironment;
using gfx_test::TemporaryDirectory;

// The size, depth and colour type are those in the PNG's header, while the indices are already
// unpacked and stored row by row, width * height of them. They mean something only when ok is
// true.
struct DecodedPng {
  bool ok = false;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  std::vector<png_color> palette;
  std::vector<std::uint8_t> indices;  // one byte per pixel
};

// The position is the number of bytes already handed to libpng; it never passes the size of the
// string, which must outlive the reading.
struct ReadSource {
  const std::string* bytes;
  std::size_t position;
};

// libpng calls this whenever it needs input and expects exactly the requested length. With 100
// bytes, position 90 and a request for 20, only 10 remain, so png_error is called. It does not
// return but jumps back to the setjmp in decode_into.
void read_from_string(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
  if (source->bytes->size() - source->position < length) png_error(png, "truncated");
  std::memcpy(data, source->bytes->data() + source->position, length);
  source->position += length;
}

// Only plain locals between setjmp and libpng's last use.
bool decode_into(png_structp png, png_infop info, DecodedPng* out) {
  // setjmp returns 0 at first and a nonzero value when libpng jumps back after an error. Such a
  // jump runs no destructors, so the vectors being filled belong to the caller through out and not
  // to this function.
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  int interlace = 0, compression = 0, filter = 0;
  png_get_IHDR(png, info, &out->width, &out->height, &out->bit_depth, &out->colour_type, &interlace, &compression,
               &filter);
  png_colorp colours = nullptr;
  int count = 0;
  // The colours belong to libpng and disappear with its structures, so they are copied. Without a
  // palette the vector stays empty.
  if (png_get_PLTE(png, info, &colours, &count) & PNG_INFO_PLTE) out->palette.assign(colours, colours + count);
  // At four bits a row of 640 pixels takes 320 bytes in the file; unpacked it takes 640, which is
  // what the buffer below provides. The request must come before png_read_update_info, which puts
  // it into effect, and before the first row is read.
  png_set_packing(png);  // one byte per pixel from here on
  png_read_update_info(png, info);
  out->indices.resize(static_cast<std::size_t>(out->width) * out->height);
  for (png_uint_32 y = 0; y < out->height; ++y) png_read_row(png, out->indices.data() + y * out->width, nullptr);
  // Reading on to the end of the file makes a picture that is cut off or damaged after its last
  // row fail as well.
  png_read_end(png, nullptr);
  return true;
}

DecodedPng decode_png(const std::string& bytes) {
  DecodedPng decoded;
  ReadSource source{&bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_read_fn(png, &source, read_from_string);
  // A libpng error ends up as an ordinary false from decode_into, so the structures are released
  // on both paths.
  decoded.ok = decode_into(png, info, &decoded);
  png_destroy_read_struct(&png, &info, nullptr);
  return decoded;
}

// The standard VGA palette, written out here independently of the program's table.
constexpr std::array<std::array<int, 3>, 16> expected_palette{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

void start_like_the_program() {
  std::int16_t driver = 9;
  std::int16_t mode = 2;
  gfx::registerbgidriver(gfx::egavga_driver);
  gfx::initgraph(&driver, &mode, "");
}

// Neighbouring columns in different colours, so a swapped nibble or a
// shifted pixel changes the picture; every colour index appears.
void draw_every_colour() {
  for (int x = 0; x < 64; ++x) {
    // Column x gets colour x % 16 and ends at row 479 - x, so column 0 fills the height and column
    // 63 stops at row 416. The differing lengths make a flipped or shifted row visible too.
    gfx::setcolor(x % 16);
    gfx::line(x, 0, x, 479 - x);
  }
  gfx::setcolor(14);
  // The slanted line ends at x = 64, just right of the last column, so it overwrites none of them.
  gfx::line(639, 0, 64, 479);
  // Column 48 has colour 48 % 16 = 0, black, so the red marker over its rows 8 to 50 stands out.
  gfx::setcolor(4);
  gfx::moveto(48, 50);
  gfx::lineto(48, 8);
}

// Runs a child that draws, then prints the framebuffer's bytes on stdout.
ChildResult draw_and_close() {
  // The child's framebuffer is lost when it exits, so its 640 * 480 = 307200 bytes travel through
  // standard output. The string is built from iterators because black pixels are zero bytes, which
  // would end a C string.
  return run_in_child([] {
    start_like_the_program();
    draw_every_colour();
    gfx::closegraph();
    const gfx::Framebuffer& pixels = gfx::framebuffer();
    platform::print(std::string(pixels.begin(), pixels.end()));
  });
}

class ImageTest : public ::testing::Test {
 protected:
  // Only the environment is prepared, with no reset of the graphics, because the tests of this
  // class draw in forked children and leave the parent's graphics untouched.
  void SetUp() override {
    environment_.set("SHXTEXT_SCREEN", "image");
    environment_.set("SHXTEXT_IMAGE", picture_path());
    environment_.set("SHXTEXT_TRACE", std::nullopt);
  }

  std::string picture_path() const { return (directory_.path() / "picture.png").string(); }

  TemporaryDirectory directory_;
  ScopedEnvironment environment_;
};

TEST_F(ImageTest, ClosegraphWritesAPalettedPngThatDecodesToTheFramebuffer) {
  const ChildResult result = draw_and_close();
  ASSERT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_EQ(result.standard_error, "shxtext: picture saved to " + picture_path() + "\n");
  EXPECT_EQ(directory_.entries(), std::vector<std::string>{"picture.png"}) << "a temporary file was left";
  // The mask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat status {};
  ASSERT_EQ(::stat(picture_path().c_str(), &status), 0);
  // With a mask of 022 the expected mode is 0644.
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "the picture should get the usual permissions, not a temporary's";

  const DecodedPng png = decode_png(gfx_test::read_file(picture_path()));
  ASSERT_TRUE(png.ok);
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 480u);
  EXPECT_EQ(png.bit_depth, 4);
  EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
  // The loop below indexes the palette, so a wrong size has to stop the test here.
  ASSERT_EQ(png.palette.size(), 16u);
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ((std::array<int, 3>{png.palette[i].red, png.palette[i].green, png.palette[i].blue}),
              expected_palette[i])
        << "palette entry " << i;
  }

  const std::string& drawn = result.standard_output;
  // Equal sizes are needed before the two are walked together.
  ASSERT_EQ(drawn.size(), png.indices.size());
  for (std::size_t i = 0; i < png.indices.size(); ++i) {
    // The bytes come back as char, which may be signed; both sides are brought to plain
    // non-negative integers, so a failure prints numbers and not characters.
    ASSERT_EQ(int{png.indices[i]}, static_cast<unsigned char>(drawn[i]))
        << "pixel (" << i % 640 << ", " << i / 640 << ")";
  }
  // Guards against a picture that is right only because nothing was drawn.
  EXPECT_EQ(int{png.indices[1 * 640 + 4]}, 4);     // column 4 in red
  EXPECT_EQ(int{png.indices[8 * 640 + 48]}, 4);    // the marker's top at (48, 8)
  EXPECT_EQ(int{png.indices[0 * 640 + 639]}, 14);  // the yellow line's end
}

// The older content is not a PNG, so decoding succeeds only if it was really replaced. The listing
// shows that neither a backup nor a temporary file stays beside it.
TEST_F(ImageTest, APictureReplacesAnOlderFileOfTheSameName) {
  gfx_test::write_file(picture_path(), "an older picture");
  const ChildResult result = draw_and_close();
  ASSERT_EQ(result.exit_status, 0) << result.standard_error;
  EXPECT_TRUE(decode_png(gfx_test::read_file(picture_path())).ok);
  EXPECT_EQ(directory_.entries(), std::vector<std::string>{"picture.png"});
}

TEST_F(ImageTest, WithoutADisplayThePictureGoesToShxtextPngInTheCurrentDirectory) {
  // A display is named, but SDL has only its dummy driver: no window, so the
  // image is the screen, under its default name.
  environment_.set("SHXTEXT_SCREEN", std::nullopt);
  // These settings override those from SetUp; the saved values are put back when the fixture is
  // destroyed.
  environment_.set("SHXTEXT_IMAGE", std::nullopt);
  environment_.set("DISPLAY", ":0");
  environment_.set("SDL_VIDEODRIVER", "dummy");
  const std::string directory = directory_.path().string();
  const ChildResult result = run_in_child([&] {
    // The default name is relative, so the child moves into the scratch directory, while the
    // parent keeps its own. If the move fails, the child ends with status 0 but prints nothing,
    // and the check of standard error catches it.
    if (::chdir(directory.c_str()) != 0) return;
    start_like_the_program();
    gfx::line(0, 0, 10, 10);
    gfx::closegraph();
  });
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.standard_error, "shxtext: picture saved to shxtext.png\n");
  EXPECT_EQ(result.standard_output, "");
  EXPECT_TRUE(decode_png(gfx_test::read_file(directory_.path() / "shxtext.png")).ok);
}

// SDL and chafa are opened only when their screen is tried, so the image
// screen loads neither: judged by the libraries mapped into the child after
// its run. (The terminal screen is never tried here: the child's standard
// input and output are not terminals.)
TEST_F(ImageTest, ScreenLibrariesAreLoadedOnlyWhenTheirScreenIsTried) {
  struct Case {
    const char* name;
    const char* screen;
    bool display_named;   // DISPLAY, with SDL's dummy driver so no window can open
    const char* loaded;   // the libraries mapped after the run
  };
  const Case cases[] = {
      {"image asked for, a display named", "image", true, ""},
      {"screen left open, no display", "", false, ""},
#if SHXTEXT_WINDOW
      {"screen left open, a window tried", "", true, "SDL "},
#endif
  };
  for (const Case& row : cases) {
    // An empty value counts as unset, so these rows leave the choice to the program.
    environment_.set("SHXTEXT_SCREEN", row.screen);
    environment_.set("DISPLAY", row.display_named ? std::optional<std::string>(":0") : std::nullopt);
    environment_.set("SDL_VIDEODRIVER", row.display_named ? std::optional<std::string>("dummy") : std::nullopt);
    environment_.set("WAYLAND_DISPLAY", std::nullopt);
    const ChildResult result = run_in_child([] {
      start_like_the_program();
      gfx::line(0, 0, 10, 10);
      gfx::closegraph();
      // Linux lists the files mapped into the reading process here, so the child has to read it
      // itself, and only after drawing and closing have given each library its chance to be
      // loaded.
      const std::string maps = gfx_test::read_file("/proc/self/maps");
      std::string loaded;
      if (maps.find("libSDL2") != std::string::npos) loaded += "SDL ";
      // No row expects chafa, so finding it mapped makes the comparison fail.
      if (maps.find("libchafa") != std::string::npos) loaded += "chafa ";
      platform::print(loaded);
    });
    EXPECT_EQ(result.exit_status, 0) << row.name << ": " << result.standard_error;
    EXPECT_EQ(result.standard_output, row.loaded) << row.name;
    // The picture must be saved in each case, also where a window was tried first and could not be
    // opened.
    EXPECT_TRUE(decode_png(gfx_test::read_file(picture_path())).ok) << row.name;
  }
}

TEST_F(ImageTest, APictureThatCannotBeSavedEndsTheRunWithStatus2) {
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
    bool limit_file_size;  // a stand-in for a full disk: writes fail with EFBIG
  };
  // This directory serves twice: it is the target that cannot be replaced by a file, and it is the
  // one entry that may remain after each case.
  std::filesystem::create_directory(directory_.path() / "taken");
  const Case cases[] = {
      {"missing directory", (directory_.path() / "missing" / "picture.png").string(), "No such file or directory",
       false},
      {"the target is a directory", (directory_.path() / "taken").string(), "Is a directory", false},
      {"the file cannot grow", picture_path(), "File too large", true},
  };
  for (const Case& row : cases) {
    environment_.set("SHXTEXT_IMAGE", row.path);
    const ChildResult result = run_in_child([&] {
      if (row.limit_file_size) {
        // By default this signal kills the process when a file would exceed the limit. Ignored, it
        // lets the write fail with an error the program can report. Signal setting and limit both
        // end with the child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{400, 400};  // above the message on stderr, below the PNG
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      start_like_the_program();
      draw_every_colour();
      gfx::closegraph();
    });
    EXPECT_EQ(result.exit_status, 2) << row.name;
    EXPECT_EQ(result.standard_error,
              "shxtext: cannot save the picture to " + row.path + ": " + row.reason + "\n")
        << row.name;
    // In the last case writing starts and then fails, so this also shows that the partly written
    // file is removed.
    EXPECT_EQ(directory_.entries(), std::vector<std::string>{"taken"}) << row.name << ": left a file behind";
  }
}

// The decision takes its inputs as arguments, so the table needs neither a changed environment nor
// a child process.
TEST(ScreenChoiceTest, FollowsTheEnvironment) {
  using gfx::ScreenPlan;
  struct Case {
    const char* name;
    std::optional<std::string> screen;
    std::optional<std::string> image;
    bool display_named;
    bool on_terminal;
    ScreenPlan plan;
    const char* image_path;
    bool save_with_window;
  };
  // A screen asked for by name is never replaced by another: a window without a display gives
  // no_display even on a terminal. Only an unset screen gets a plan with a fallback. Names are
  // matched exactly, so "Window" is unknown.
  const Case cases[] = {
      {"nothing set, a display named", std::nullopt, std::nullopt, true, false, ScreenPlan::window_else_image,
       "shxtext.png", false},
      {"nothing set, no display", std::nullopt, std::nullopt, false, false, ScreenPlan::image, "shxtext.png", false},
      {"nothing set, no display, on a terminal", std::nullopt, std::nullopt, false, true, ScreenPlan::terminal_else_image,
       "shxtext.png", false},
      {"nothing set, a display named, on a terminal", std::nullopt, std::nullopt, true, true,
       ScreenPlan::window_else_terminal, "shxtext.png", false},
      {"window asked for, no display", "window", std::nullopt, false, false, ScreenPlan::no_display, "shxtext.png",
       false},
      {"window asked for, no display, on a terminal", "window", std::nullopt, false, true, ScreenPlan::no_display,
       "shxtext.png", false},
      {"window asked for, a display named", "window", std::nullopt, true, false, ScreenPlan::window, "shxtext.png",
       false},
      {"window asked for, image named", "window", "out/a.png", true, false, ScreenPlan::window, "out/a.png", true},
      {"terminal asked for, on one", "terminal", std::nullopt, true, true, ScreenPlan::terminal, "shxtext.png", false},
      {"terminal asked for, image named", "terminal", "c.png", false, true, ScreenPlan::terminal, "c.png", true},
      {"terminal asked for, not on one", "terminal", std::nullopt, true, false, ScreenPlan::no_terminal,
       "shxtext.png", false},
      {"image asked for, a display named", "image", std::nullopt, true, false, ScreenPlan::image, "shxtext.png",
       false},
      {"image asked for, on a terminal", "image", std::nullopt, false, true, ScreenPlan::image, "shxtext.png", false},
      {"image named, screen unset", std::nullopt, "b.png", true, false, ScreenPlan::window_else_image, "b.png", true},
      {"image named, screen unset, on a terminal", std::nullopt, "b.png", false, true, ScreenPlan::terminal_else_image, "b.png",
       true},
      {"unknown screen", "Window", std::nullopt, true, true, ScreenPlan::unknown, "shxtext.png", false},
      {"empty values count as unset", "", "", false, false, ScreenPlan::image, "shxtext.png", false},
  };
  for (const Case& row : cases) {
    const gfx::ScreenChoice choice = gfx::choose_screen({row.screen, row.image, row.display_named, row.on_terminal});
    EXPECT_EQ(choice.plan, row.plan) << row.name;
    EXPECT_EQ(choice.image_path, row.image_path) << row.name;
    // In these rows the flag is true exactly where a non-empty image name is given; the default
    // name alone does not cause a save beside a window or terminal.
    EXPECT_EQ(choice.save_with_window, row.save_with_window) << row.name;
  }
}

TEST(ScreenChoiceTest, SdlDriversThatShowNothingAreNoDisplay) {
  struct Case {
    const char* driver;
    bool display;
  };
  const Case cases[] = {{"x11", true}, {"wayland", true}, {"kmsdrm", true},
                        {"dummy", false}, {"offscreen", false}, {"", false}};
  // An empty driver name counts as no display, just like the two drivers that draw nowhere
  // visible.
  for (const Case& row : cases) EXPECT_EQ(gfx::is_display_driver(row.driver), row.display) << row.driver;
}

}  // namespace
