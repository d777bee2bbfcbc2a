// The terminal screen's layout, its choice of protocol, and the kitty and
// sixel pictures read back by decoders written here from the two formats'
// own definitions.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/gfx.h"
#include "gfx/terminal_screen.h"

namespace {

using gfx::terminal::CanvasLayout;
using gfx::terminal::Protocol;
using gfx::terminal::TerminalSize;

constexpr int width = gfx::screen_width;
constexpr int height = gfx::screen_height;

struct Rgb {
  int red, green, blue;
};

// A 640x480 picture unkind to any encoder that resamples or merges colours:
// every pixel a colour index of its own, all 16 of them, in no order.
gfx::Framebuffer scrambled_picture() {
  gfx::Framebuffer pixels{};
  std::uint32_t state = 12345;
  for (std::uint8_t& pixel : pixels) {
    state = state * 1103515245u + 12345u;
    pixel = static_cast<std::uint8_t>((state >> 16) & 0x0F);
  }
  return pixels;
}

Rgb colour_of(std::uint8_t index) {
  const gfx::Rgb& colour = gfx::vga_palette[index];
  return {colour.red, colour.green, colour.blue};
}

// The VGA colour nearest to `colour`, and how far its farthest channel is.
std::pair<int, int> nearest_vga(Rgb colour) {
  int best = -1;
  int best_distance = 0;
  for (int index = 0; index < 16; ++index) {
    const Rgb vga = colour_of(static_cast<std::uint8_t>(index));
    const int distance = std::max({std::abs(vga.red - colour.red), std::abs(vga.green - colour.green),
                                   std::abs(vga.blue - colour.blue)});
    if (best < 0 || distance < best_distance) {
      best = index;
      best_distance = distance;
    }
  }
  return {best, best_distance};
}

// ---- kitty: APC sequences "ESC _ G keys ; base64 ESC \" --------------------

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// RFC 4648 base64, with padding; nullopt on anything else.
std::optional<std::vector<std::uint8_t>> decode_base64(const std::string& text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    int values[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + static_cast<std::size_t>(k)];
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        values[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0 || (values[k] = base64_value(c)) < 0) return std::nullopt;
    }
    const std::uint32_t group = (values[0] << 18) | (values[1] << 12) | (values[2] << 6) | values[3];
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return bytes;
}

struct KittyImage {
  std::string first_keys;  // the control data of the first command
  std::vector<std::uint8_t> data;
  std::string error;
};

// Each chunk is a base64 text of its own (the protocol wants every chunk but
// the last to be a multiple of 4 characters long).
KittyImage decode_kitty(const std::string& bytes) {
  KittyImage image;
  std::size_t position = 0;
  bool first = true;
  while ((position = bytes.find("\x1b_G", position)) != std::string::npos) {
    const std::size_t end = bytes.find("\x1b\\", position);
    if (end == std::string::npos) {
      image.error = "a command without its end";
      return image;
    }
    const std::string command = bytes.substr(position + 3, end - position - 3);
    const std::size_t semicolon = command.find(';');
    const std::string keys = command.substr(0, semicolon);
    if (first) image.first_keys = keys;
    first = false;
    if (semicolon != std::string::npos) {
      const auto chunk = decode_base64(command.substr(semicolon + 1));
      if (!chunk) {
        image.error = "a chunk that is not base64";
        return image;
      }
      image.data.insert(image.data.end(), chunk->begin(), chunk->end());
    }
    position = end + 2;
  }
  if (first) image.error = "no kitty graphics command";
  return image;
}

// ---- sixel: DCS "ESC P ... q", colour registers, six-pixel columns ---------

struct SixelImage {
  int declared_width = 0;
  int declared_height = 0;
  std::vector<std::optional<Rgb>> pixels = std::vector<std::optional<Rgb>>(width * height);
  std::string error;
};

// A decimal number at `position`, which it moves past; 0 when there is none.
int read_number(const std::string& text, std::size_t& position) {
  int value = 0;
  while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
    value = value * 10 + (text[position++] - '0');
  }
  return value;
}

std::vector<int> read_parameters(const std::string& text, std::size_t& position) {
  std::vector<int> parameters{read_number(text, position)};
  while (position < text.size() && text[position] == ';') {
    ++position;
    parameters.push_back(read_number(text, position));
  }
  return parameters;
}

int from_percent(int percent) { return (percent * 255 + 50) / 100; }

SixelImage decode_sixel(const std::string& bytes) {
  SixelImage image;
  const std::size_t start = bytes.find("\x1bP");
  const std::size_t introducer = start == std::string::npos ? start : bytes.find('q', start);
  const std::size_t end = bytes.find("\x1b\\", start);
  if (introducer == std::string::npos || end == std::string::npos || end < introducer) {
    image.error = "no sixel sequence";
    return image;
  }
  std::array<std::optional<Rgb>, 256> registers{};
  int selected = 0;
  int x = 0;
  int band_top = 0;
  std::size_t position = introducer + 1;
  while (position < end) {
    const char c = bytes[position++];
    if (c == '"') {  // raster attributes: aspect numerator, denominator, width, height
      const std::vector<int> p = read_parameters(bytes, position);
      if (p.size() >= 4) {
        image.declared_width = p[2];
        image.declared_height = p[3];
      }
    } else if (c == '#') {  // select a colour register, or define it (2 = RGB in percent) and select it
      const std::vector<int> p = read_parameters(bytes, position);
      selected = p[0] & 0xFF;
      if (p.size() == 5) {
        if (p[1] != 2) {
          image.error = "a colour not given as RGB";
          return image;
        }
        registers[static_cast<std::size_t>(selected)] = Rgb{from_percent(p[2]), from_percent(p[3]), from_percent(p[4])};
      }
    } else if (c == '$') {  // back to the left edge of the band
      x = 0;
    } else if (c == '-') {  // the next band of six rows
      x = 0;
      band_top += 6;
    } else if (c == '!' || (c >= '?' && c <= '~')) {
      int repeat = 1;
      char sixel = c;
      if (c == '!') {
        repeat = read_number(bytes, position);
        sixel = bytes[position++];
      }
      if (sixel < '?' || sixel > '~' || !registers[static_cast<std::size_t>(selected)]) {
        image.error = "a sixel without its colour";
        return image;
      }
      const int bits = sixel - '?';
      for (int k = 0; k < repeat; ++k, ++x) {
        for (int bit = 0; bit < 6; ++bit) {
          const int y = band_top + bit;
          if ((bits >> bit & 1) == 0) continue;
          if (x >= width || y >= height) {
            image.error = "a sixel outside the picture";
            return image;
          }
          image.pixels[static_cast<std::size_t>(y * width + x)] = registers[static_cast<std::size_t>(selected)];
        }
      }
    } else if (c != '\r' && c != '\n') {
      image.error = std::string("an unknown byte ") + std::to_string(static_cast<unsigned char>(c));
      return image;
    }
  }
  return image;
}

// ---- Tests ----------------------------------------------------------------

TEST(TerminalLayoutTest, PixelsWholeWhereThereIsRoomElseTheLargestFourToThree) {
  struct Case {
    const char* name;
    Protocol protocol;
    TerminalSize size;
    CanvasLayout layout;
  };
  const Case cases[] = {
      // 8x16 cells: 80 x 30 of them are exactly 640x480.
      {"kitty, 8x16 cells", Protocol::kitty, {120, 40, 960, 640}, {80, 30, 8, 16}},
      // 9x18 cells: no whole count of them is 640 wide; 64 x 24 keep 4:3 (576x432 on the screen).
      {"kitty, 9x18 cells", Protocol::kitty, {100, 40, 900, 720}, {64, 24, 10, 20}},
      {"sixel, size in pixels unknown", Protocol::sixel, {80, 24, 0, 0}, {64, 24, 10, 20}},
      // 640x384 pixels: too low for the whole picture; 23 rows above the last.
      {"sixel, too small", Protocol::sixel, {80, 24, 640, 384}, {61, 23, 8, 16}},
      {"symbols, as high as the terminal", Protocol::symbols, {200, 30, 0, 0}, {80, 30, 10, 20}},
      {"symbols, as wide as the terminal", Protocol::symbols, {40, 60, 0, 0}, {40, 15, 10, 20}},
      {"symbols, square cells", Protocol::symbols, {80, 80, 800, 800}, {80, 60, 10, 10}},
      // A terminal far larger than the picture: no more cells than 2 x 3 pixels each fill.
      {"symbols, 2000 x 2000 cells", Protocol::symbols, {2000, 2000, 0, 0}, {320, 120, 10, 20}},
      {"symbols, 2000 x 2000 cells of one pixel", Protocol::symbols, {2000, 2000, 2000, 2000}, {213, 160, 1, 1}},
      {"kitty, 2000 x 2000 cells of one pixel", Protocol::kitty, {2000, 2000, 2000, 2000}, {640, 480, 1, 1}},
  };
  for (const Case& row : cases) {
    const CanvasLayout got = gfx::terminal::layout_for(row.protocol, row.size);
    EXPECT_EQ(got, row.layout) << row.name << ": got " << got.columns << "x" << got.rows << " cells of "
                               << got.cell_width << "x" << got.cell_height;
  }
}

TEST(TerminalLayoutTest, DetectsTheBestProtocolFromTheEnvironment) {
  struct Case {
    std::vector<std::string> environment;
    Protocol protocol;
  };
  const Case cases[] = {
      {{"TERM=xterm-kitty"}, Protocol::kitty},
      {{"TERM=foot"}, Protocol::sixel},
      {{"TERM=mlterm"}, Protocol::sixel},
      {{"TERM=xterm-256color", "TERM_PROGRAM=WezTerm"}, Protocol::sixel},
      {{"TERM=xterm-256color"}, Protocol::symbols},
      {{"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1,0"}, Protocol::symbols},
      {{"TERM=linux"}, Protocol::symbols},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(gfx::terminal::detect_protocol(row.environment), row.protocol) << row.environment[0];
  }
}

TEST(TerminalPictureTest, KittyCarriesEveryColourExactly) {
  const gfx::Framebuffer pixels = scrambled_picture();
  const std::string bytes = gfx::terminal::picture_bytes(pixels, {"TERM=xterm-kitty"}, {120, 40, 960, 640});
  const KittyImage image = decode_kitty(bytes);
  ASSERT_EQ(image.error, "");
  // Transmitted and shown at once, as 32-bit RGBA, 640x480, over 80 x 30 cells.
  for (const char* key : {"a=T", "f=32", "s=640", "v=480", "c=80", "r=30"}) {
    EXPECT_NE(("," + image.first_keys + ",").find(std::string(",") + key + ","), std::string::npos)
        << key << " in " << image.first_keys;
  }
  ASSERT_EQ(image.data.size(), pixels.size() * 4);
  // The colours are exact. chafa 1.12's scaler leaves the last pixel of every
  // 128 in a row at alpha 243 instead of 255 whatever the input; so the alpha
  // is held to "nearly opaque" (a terminal shows such a pixel 5% dimmer).
  constexpr int least_alpha = 240;
  int differing = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const Rgb want = colour_of(pixels[i]);
    const std::uint8_t* got = &image.data[i * 4];
    if (got[0] != want.red || got[1] != want.green || got[2] != want.blue || got[3] < least_alpha) {
      if (++differing <= 5) {
        ADD_FAILURE() << "pixel (" << i % width << ", " << i / width << ") is " << int{got[0]} << "," << int{got[1]}
                      << "," << int{got[2]} << "," << int{got[3]} << " not " << want.red << "," << want.green << ","
                      << want.blue << ",255";
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(TerminalPictureTest, SixelCarriesEveryPixelAsItsNearestColour) {
  const gfx::Framebuffer pixels = scrambled_picture();
  const std::string bytes = gfx::terminal::picture_bytes(pixels, {"TERM=mlterm"}, {100, 40, 0, 0});
  const SixelImage image = decode_sixel(bytes);
  ASSERT_EQ(image.error, "");
  EXPECT_EQ(image.declared_width, width);
  EXPECT_EQ(image.declared_height, height);
  // Sixel colours are whole percentages from a fixed palette: each pixel must
  // be nearest to its own VGA colour, and near it.
  constexpr int tolerance = 12;
  int differing = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::optional<Rgb>& got = image.pixels[i];
    const auto [nearest, distance] = got ? nearest_vga(*got) : std::pair{-1, 0};
    if (nearest != pixels[i] || distance > tolerance) {
      if (++differing <= 5) {
        ADD_FAILURE() << "pixel (" << i % width << ", " << i / width << ") is nearest colour " << nearest
                      << " (by " << distance << "), not " << int{pixels[i]};
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
