// The C interface from outside: every function, its successes and every way
// it refuses its arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "shxtext/shxtext.h"
#include "tests/lib/lib_support.h"
#include "tests/support/shx_builder.h"
#include "tests/support/temporary_directory.h"

namespace {

using lib_test::default_style;
using lib_test::FontHandle;
using lib_test::open_font;
using lib_test::project_font;
using lib_test::real_font;

// Calls the C functions as a client would and checks return values, error fields and outputs.
// Fonts are opened by path, by bare name or from memory, and the handle then goes to the calls for
// facts, codes, drawing, measuring and missing characters. Refusals are kept in tables that pair a
// call or a changed style with the expected code and a piece of the message, and one loop runs
// each table. Errors are often filled with stale values first, so a call that leaves them
// untouched is noticed. Checks that need the real fonts are skipped when those are absent.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// An error that a call must overwrite.
shx_error stale_error() {
  shx_error error;
  // Neither this code nor the text is what a success leaves behind, which is SHX_OK and an empty
  // message.
  error.code = 99;
  std::strcpy(error.message, "stale");
  return error;
}

// Built from iterators, not from a C string, so the zero bytes inside a font file are kept.
std::string font_bytes_text(const std::vector<unsigned char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Version, HeaderLibraryAndProjectAgree) {
  // Three sources have to agree: the header's macros, the number and string compiled into the
  // library, and the version the build passes in as SHXTEXT_PROJECT_VERSION. Raising the version
  // in just one of them fails here.
  EXPECT_EQ(shx_version(), SHXTEXT_VERSION_NUMBER);
  EXPECT_EQ(SHXTEXT_VERSION_NUMBER, SHXTEXT_VERSION_ENCODE(SHXTEXT_VERSION_MAJOR, SHXTEXT_VERSION_MINOR, SHXTEXT_VERSION_PATCH));
  EXPECT_STREQ(shx_version_string(), SHXTEXT_PROJECT_VERSION);
}

TEST(Style, InitGivesTheDocumentedDefaults) {
  shx_style style;
  // Fills the style with junk first, so a field that shx_style_init forgot would keep a wrong
  // value and be seen below.
  std::memset(&style, 0x5A, sizeof style);
  shx_style_init(&style);
  EXPECT_EQ(style.height, 1);
  EXPECT_EQ(style.width_factor, 1);
  EXPECT_EQ(style.oblique, 0);
  EXPECT_EQ(style.rotation, 0);
  EXPECT_EQ(style.halign, SHX_ALIGN_LEFT);
  EXPECT_EQ(style.valign, SHX_VALIGN_BASELINE);
  EXPECT_EQ(style.line_spacing, 1);
  EXPECT_EQ(style.control_codes, 1);
  EXPECT_EQ(style.codepage, nullptr);
  shx_style_init(nullptr);  // allowed, does nothing
}

TEST(ErrorString, EachCodeHasItsOwn) {
  std::set<std::string> texts;
  // The set drops duplicates, so its size reaches the number of codes only if no two share a text.
  // The codes must run without gaps from SHX_OK, which is 0, to SHX_ERROR_INTERNAL; a new code
  // added after that one would need this bound moved.
  for (int code = SHX_OK; code <= SHX_ERROR_INTERNAL; ++code) texts.insert(shx_error_string(code));
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(SHX_ERROR_INTERNAL + 1));
  // One below and one above the range, the two nearest values that have no text of their own.
  EXPECT_STREQ(shx_error_string(-1), "unknown error");
  EXPECT_STREQ(shx_error_string(SHX_ERROR_INTERNAL + 1), "unknown error");
}

// ---- Opening -------------------------------------------------------------------

TEST(Open, ProjectFontByPathWithItsFacts) {
  shx_error error = stale_error();
  const FontHandle font(shx_font_open(project_font("shxsans.shx").c_str(), &error));
  ASSERT_NE(font, nullptr) << error.message;
  EXPECT_EQ(error.code, SHX_OK);
  EXPECT_STREQ(error.message, "");
  EXPECT_EQ(shx_font_is_pair(font.get()), 0);

  shx_font_info info;
  ASSERT_EQ(shx_font_get_info(font.get(), SHX_PART_PRIMARY, &info, &error), 0) << error.message;
  EXPECT_EQ(info.kind, SHX_KIND_SHAPES);
  EXPECT_EQ(info.height, 21);
  EXPECT_EQ(info.height_measured, 0);
  EXPECT_EQ(info.below, 7);
  EXPECT_STREQ(info.codepage, "CP850");
  EXPECT_STREQ(info.description, "shxsans - upright single-stroke sans, code page 850 accents");

  // Sized from the count in the info, so the call below also checks that shx_font_get_info and
  // shx_font_codes agree on the number of characters.
  std::vector<uint32_t> codes(info.characters);
  ASSERT_EQ(shx_font_codes(font.get(), SHX_PART_PRIMARY, codes.data(), codes.size(), &error),
            static_cast<long>(info.characters));
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  // Together with the sort check this proves the codes strictly ascending: no two neighbours are
  // equal, so no code is listed twice.
  EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), 'A'), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), 0x81u), codes.end());  // ü in code page 850
  // Number 0 in a shapes font is its description, not a character. As the list is sorted, looking
  // at the first code is enough.
  EXPECT_GT(codes.front(), 0u);
}

TEST(Open, BareNameFoundInTheFontsFolders) {
  // The search list is separated by colons and starts with a folder that doesn't exist, so the
  // search has to go on to the second. The variable stays set for the rest of the process.
  const std::string folder = std::filesystem::path(project_font("shxsans.shx")).parent_path();
  ::setenv("SHXTEXT_FONTS", ("/no/such/folder:" + folder).c_str(), 1);
  shx_error error;
  // Given without folder and without the .shx ending; the library has to supply both.
  const FontHandle by_name(shx_font_open("shxround", &error));
  ASSERT_NE(by_name, nullptr) << error.message;
  const FontHandle by_path = open_font(project_font("shxround.shx"));
  shx_font_info named, pathed;
  shx_font_get_info(by_name.get(), SHX_PART_PRIMARY, &named, nullptr);
  shx_font_get_info(by_path.get(), SHX_PART_PRIMARY, &pathed, nullptr);
  EXPECT_STREQ(named.description, pathed.description);
  EXPECT_EQ(named.characters, pathed.characters);
}

TEST(Open, CodesStoresNoMoreThanItsCapacity) {
  const FontHandle font = open_font(project_font("shxsans.shx"));
  ASSERT_NE(font, nullptr);
  // A null array with capacity 0 is the way to ask for the count alone, before making room for the
  // codes.
  const long count = shx_font_codes(font.get(), SHX_PART_PRIMARY, nullptr, 0, nullptr);
  ASSERT_GT(count, 3);
  std::vector<uint32_t> all(static_cast<std::size_t>(count));
  shx_font_codes(font.get(), SHX_PART_PRIMARY, all.data(), all.size(), nullptr);
  // The fourth element is a guard: the call is told of room for 3, so a write beyond that would
  // change 0xDEADBEEF.
  uint32_t some[4] = {0, 0, 0, 0xDEADBEEF};
  // The return value is the full count, not the 3 stored, so a caller can tell that its array was
  // too small.
  EXPECT_EQ(shx_font_codes(font.get(), SHX_PART_PRIMARY, some, 3, nullptr), count);
  EXPECT_EQ(std::vector<uint32_t>(some, some + 3), std::vector<uint32_t>(all.begin(), all.begin() + 3));
  EXPECT_EQ(some[3], 0xDEADBEEF);
}

TEST(Open, FromMemoryAsFromTheFile) {
  const std::string path = project_font("shxsans.shx");
  std::vector<unsigned char> bytes = lib_test::file_bytes(path);
  ASSERT_FALSE(bytes.empty());
  shx_error error;
  const FontHandle from_memory(shx_font_open_memory(bytes.data(), bytes.size(), nullptr, 0, &error));
  ASSERT_NE(from_memory, nullptr) << error.message;
  // Wiped before anything is drawn, so a font that still pointed into this buffer could not give
  // the same strokes as the one from the file.
  std::fill(bytes.begin(), bytes.end(), 0);  // the font holds its own copy
  const FontHandle from_file = open_font(path);
  const shx_style style = default_style();
  const std::string text = "Hallo Welt, grüß dich!\nZweite Zeile";
  const auto drawn = lib_test::strokes_of(from_memory.get(), text, style, 0.001);
  EXPECT_FALSE(drawn.empty());
  EXPECT_EQ(drawn, lib_test::strokes_of(from_file.get(), text, style, 0.001));
}

TEST(Open, PairByNameAndFromMemory) {
  const std::string primary = real_font("kst32b-ascii.shx"), bigfont = real_font("kst32b-sjis.shx");
  // Both files are needed. Without them the test is reported as skipped, not as passed.
  if (primary.empty() || bigfont.empty()) GTEST_SKIP() << "real test fonts absent";
  shx_error error;
  const FontHandle named(shx_font_open((primary + "," + bigfont).c_str(), &error));
  ASSERT_NE(named, nullptr) << error.message;
  EXPECT_EQ(shx_font_is_pair(named.get()), 1);
  shx_font_info info;
  ASSERT_EQ(shx_font_get_info(named.get(), SHX_PART_BIGFONT, &info, &error), 0) << error.message;
  EXPECT_EQ(info.kind, SHX_KIND_BIGFONT);
  EXPECT_EQ(info.characters, 6494u);
  EXPECT_STREQ(info.codepage, "SHIFT_JIS");
  // The same info is filled again for the other part. The two parts of a pair keep their own kind,
  // height and count of characters.
  ASSERT_EQ(shx_font_get_info(named.get(), SHX_PART_PRIMARY, &info, &error), 0);
  EXPECT_EQ(info.kind, SHX_KIND_SHAPES);
  EXPECT_EQ(info.height, 32);

  const std::vector<unsigned char> first = lib_test::file_bytes(primary), second = lib_test::file_bytes(bigfont);
  const FontHandle from_memory(shx_font_open_memory(first.data(), first.size(), second.data(), second.size(), &error));
  ASSERT_NE(from_memory, nullptr) << error.message;
  EXPECT_EQ(shx_font_is_pair(from_memory.get()), 1);
  const shx_style style = default_style();
  const std::string text = "AB \xE6\x97\xA5\xE6\x9C\xAC";  // AB 日本
  // The text mixes letters and kanji, so both fonts of the pair have to take part before the
  // strokes are compared with those of the pair opened from memory.
  const auto drawn = lib_test::strokes_of(named.get(), text, style, 0.001);
  EXPECT_FALSE(drawn.empty());
  EXPECT_EQ(drawn, lib_test::strokes_of(from_memory.get(), text, style, 0.001));
  EXPECT_EQ(shx_font_codes(named.get(), SHX_PART_BIGFONT, nullptr, 0, nullptr), 6494);
}

TEST(Open, UnifontFacts) {
  const std::string path = real_font("kst32b.shx");
  if (path.empty()) GTEST_SKIP() << "real test fonts absent";
  const FontHandle font = open_font(path);
  ASSERT_NE(font, nullptr);
  shx_font_info info;
  ASSERT_EQ(shx_font_get_info(font.get(), SHX_PART_PRIMARY, &info, nullptr), 0);
  EXPECT_EQ(info.kind, SHX_KIND_UNIFONT);
  EXPECT_STREQ(info.codepage, "");
  EXPECT_EQ(info.characters, 6721u);
}

// A description's bytes are in the font's code page; the library gives UTF-8.
TEST(Open, DescriptionAsUtf8) {
  // Each case is a font built in memory with the description and the below value expected from it.
  struct Described {
    const char* what;
    shx_test::Bytes font;
    const char* description;
    // -1 stands for a description that gives no such value, as in the case whose bytes end after
    // above.
    int below;
  };
  // The one character in each of the fonts. The description isn't counted as a character, hence
  // the count of 1 checked for all of them below.
  const shx_test::Shape letter{65, shx_test::definition("", {0x14, 0x00})};
  // In code page 850 the byte 0x81 is ü and 0x9B is ø, which become C3 BC and C3 B8. A unifont's
  // description may be in either encoding: C3 BC is valid UTF-8 and stays, while a lone FC before
  // an n is not, so it is read as Latin-1 and gives the same text.
  const Described cases[] = {
      {"shapes font, code page 850", shx_test::build_font({{0, shx_test::definition("Gr\x81n \x9B", {21, 7, 0, 0})}, letter}),
       "Gr\xC3\xBCn \xC3\xB8", 7},
      {"shapes font, description ends after above", shx_test::build_font({{0, shx_test::definition("Kurz", {21})}, letter}),
       "Kurz", -1},
      {"unifont in UTF-8", shx_test::build_unifont(shx_test::definition("Gr\xC3\xBCn", {30, 9, 0, 0, 0, 0}), {letter}),
       "Gr\xC3\xBCn", 9},
      {"unifont in Latin-1", shx_test::build_unifont(shx_test::definition("Gr\xFCn", {30, 9, 0, 0, 0, 0}), {letter}),
       "Gr\xC3\xBCn", 9},
  };
  for (const Described& c : cases) {
    shx_error error;
    const FontHandle font(shx_font_open_memory(c.font.data(), c.font.size(), nullptr, 0, &error));
    ASSERT_NE(font, nullptr) << c.what << ": " << error.message;
    shx_font_info info;
    ASSERT_EQ(shx_font_get_info(font.get(), SHX_PART_PRIMARY, &info, &error), 0) << c.what;
    EXPECT_STREQ(info.description, c.description) << c.what;
    EXPECT_EQ(info.below, c.below) << c.what;
    EXPECT_EQ(info.characters, 1u) << c.what;
  }
}

// ---- Refusals of the fonts ----------------------------------------------------------

struct OpenFailure {
  const char* what;
  // A function instead of a finished result, so that the loop can run the same failure twice, with
  // an error to fill and with null.
  std::function<shx_font*(shx_error*)> open;
  int code;
  std::string message_part;  // found in the message
};

// Puts three font files into a temporary directory: one cut short, one whole and one too large.
// The lambdas in the failure table hold references to this object, so it has to outlive the table.
class TemporaryFonts {
 public:
  TemporaryFonts() {
    // The first 40 bytes of a font that is otherwise valid, so the opening fails on the content
    // and not on finding or reading the file.
    damaged_ = write("damaged.shx", font_bytes_text(shx_test::small_font()).substr(0, 40));
    good_ = write("good.shx", font_bytes_text(shx_test::small_font()));
    huge_ = (directory_.path() / "huge.shx").string();
    // 17 << 20 is 17,825,792 bytes, 17 MiB. resize_file needs an existing file, so write makes an
    // empty one first; growing it then avoids building that many bytes in memory.
    std::filesystem::resize_file(write("huge.shx", ""), (std::uintmax_t{17} << 20));
  }
  const std::string& damaged() const { return damaged_; }
  const std::string& good() const { return good_; }
  const std::string& huge() const { return huge_; }

 private:
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = (directory_.path() / name).string();
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the path is returned and used.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  test_support::TemporaryDirectory directory_;
  std::string damaged_, good_, huge_;
};

TEST(OpenFailures, EachWithItsCodeAndMessage) {
  const TemporaryFonts files;
  const std::string bigfont = real_font("kst32b-sjis.shx");
  const std::vector<unsigned char> small = shx_test::small_font();
  const std::vector<unsigned char> garbage(100, 0x41);
  // Stays empty when the real bigfont is absent; the entries that would use it are then not added.
  const std::vector<unsigned char> big_bytes = bigfont.empty() ? std::vector<unsigned char>() : lib_test::file_bytes(bigfont);
  // Null data is judged by its size: null with 10 bytes is a null argument, null with 0 bytes is
  // an empty file and fails as a format. The same goes for the bigfont, where null with 0 means
  // there is none but null with 5 is refused. The lambdas capture by reference, so the buffers
  // above must live until the loop has finished.
  std::vector<OpenFailure> failures = {
      {"null name", [](shx_error* e) { return shx_font_open(nullptr, e); }, SHX_ERROR_NULL_ARGUMENT, "name"},
      {"missing file", [](shx_error* e) { return shx_font_open("/no/such/font", e); }, SHX_ERROR_NOT_FOUND,
       "/no/such/font"},
      {"too large to read", [&](shx_error* e) { return shx_font_open(files.huge().c_str(), e); }, SHX_ERROR_READ,
       "READ"},
      {"damaged font", [&](shx_error* e) { return shx_font_open(files.damaged().c_str(), e); }, SHX_ERROR_FORMAT,
       "FORMAT"},
      {"pair missing its bigfont", [&](shx_error* e) { return shx_font_open((files.good() + ",nosuchbig").c_str(), e); },
       SHX_ERROR_NOT_FOUND, "nosuchbig"},
      {"pair whose second is no bigfont",
       [&](shx_error* e) { return shx_font_open((files.good() + "," + files.good()).c_str(), e); }, SHX_ERROR_PAIR,
       "not a bigfont"},
      {"name of three fonts",
       [&](shx_error* e) { return shx_font_open((files.good() + "," + files.good() + "," + files.good()).c_str(), e); },
       SHX_ERROR_PAIR, "two names"},
      {"memory: null data", [](shx_error* e) { return shx_font_open_memory(nullptr, 10, nullptr, 0, e); },
       SHX_ERROR_NULL_ARGUMENT, "data"},
      {"memory: null bigfont with a size",
       [&](shx_error* e) { return shx_font_open_memory(small.data(), small.size(), nullptr, 5, e); },
       SHX_ERROR_NULL_ARGUMENT, "bigfont"},
      {"memory: no bytes", [](shx_error* e) { return shx_font_open_memory(nullptr, 0, nullptr, 0, e); },
       SHX_ERROR_FORMAT, "FORMAT"},
      {"memory: no font", [&](shx_error* e) { return shx_font_open_memory(garbage.data(), garbage.size(), nullptr, 0, e); },
       SHX_ERROR_FORMAT, "FORMAT"},
      {"memory: truncated font", [&](shx_error* e) { return shx_font_open_memory(small.data(), 40, nullptr, 0, e); },
       SHX_ERROR_FORMAT, "FORMAT"},
      {"memory: pair whose second is no bigfont",
       [&](shx_error* e) { return shx_font_open_memory(small.data(), small.size(), small.data(), small.size(), e); },
       SHX_ERROR_PAIR, "not a bigfont"},
      {"memory: damaged bigfont of a pair",
       [&](shx_error* e) { return shx_font_open_memory(small.data(), small.size(), garbage.data(), garbage.size(), e); },
       SHX_ERROR_FORMAT, "bigfont"},
  };
  // These two cases need a valid bigfont in first place, which none of the fonts built in memory
  // here provides.
  if (!bigfont.empty()) {
    failures.push_back({"pair with a bigfont first",
                        [&](shx_error* e) { return shx_font_open((bigfont + "," + bigfont).c_str(), e); },
                        SHX_ERROR_PAIR, "first font of a pair"});
    failures.push_back({"memory: pair with a bigfont first",
                        [&](shx_error* e) {
                          return shx_font_open_memory(big_bytes.data(), big_bytes.size(), big_bytes.data(),
                                                      big_bytes.size(), e);
                        },
                        SHX_ERROR_PAIR, "first font of a pair"});
  }
  for (const OpenFailure& failure : failures) {
    // A fresh stale error for each failure, so a code left by the previous one can't pass for this
    // one's.
    shx_error error = stale_error();
    EXPECT_EQ(failure.open(&error), nullptr) << failure.what;
    EXPECT_EQ(error.code, failure.code) << failure.what << ": " << error.message;
    EXPECT_NE(std::string(error.message).find(failure.message_part), std::string::npos)
        << failure.what << ": " << error.message;
    // Messages have to stay on one line, so that a caller can print them within a line of its own.
    EXPECT_EQ(std::strchr(error.message, '\n'), nullptr) << failure.what;
    // The error pointer is optional: with null the call must still fail in the same way and must
    // not write through it.
    EXPECT_EQ(failure.open(nullptr), nullptr) << failure.what << " (no error wanted)";
  }
}

TEST(OpenFailures, LongMessageCutAtACharacterBoundary) {
  // Starts at 9 bytes and grows by 2 for each é, ending at 601, far more than the message can
  // hold. As nearly all of it is two-byte characters, a cut by bytes alone could fall inside one.
  std::string name = "/no/such/";
  while (name.size() < 600) name += "\xC3\xA9";  // é
  shx_error error;
  EXPECT_EQ(shx_font_open(name.c_str(), &error), nullptr);
  EXPECT_EQ(error.code, SHX_ERROR_NOT_FOUND);
  const std::string message = error.message;
  // One byte of the array is needed for the final NUL.
  EXPECT_LE(message.size(), sizeof error.message - 1);
  // Keeps the cut from being too eager: dropping half a character is right, dropping most of the
  // name is not.
  EXPECT_GT(message.size(), 200u);
  // C3 is the first byte of é and A9 the second, so a message that ends in C3 has lost the other
  // half.
  EXPECT_NE(static_cast<unsigned char>(message.back()), 0xC3) << "a character cut in half";
}

TEST(Info, RefusesNullAndAbsentParts) {
  const FontHandle font = open_font(project_font("shxsans.shx"));
  ASSERT_NE(font, nullptr);
  shx_font_info info;
  shx_error error;
  EXPECT_EQ(shx_font_get_info(nullptr, SHX_PART_PRIMARY, &info, &error), -1);
  EXPECT_EQ(error.code, SHX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(shx_font_get_info(font.get(), SHX_PART_PRIMARY, nullptr, &error), -1);
  EXPECT_EQ(error.code, SHX_ERROR_NULL_ARGUMENT);
  // A single font has no bigfont part. The part number itself is valid, yet the call is refused
  // with the same code as the number 7 below, which names no part at all.
  EXPECT_EQ(shx_font_get_info(font.get(), SHX_PART_BIGFONT, &info, &error), -1);
  EXPECT_EQ(error.code, SHX_ERROR_ARGUMENT);
  EXPECT_EQ(shx_font_get_info(font.get(), 7, &info, &error), -1);
  EXPECT_EQ(error.code, SHX_ERROR_ARGUMENT);
  EXPECT_EQ(shx_font_codes(font.get(), SHX_PART_BIGFONT, nullptr, 0, &error), -1);
  EXPECT_EQ(error.code, SHX_ERROR_ARGUMENT);
  // Null is refused here because the capacity promises room for 5 codes; with capacity 0 the same
  // null would just ask for the count.
  EXPECT_EQ(shx_font_codes(font.get(), SHX_PART_PRIMARY, nullptr, 5, &error), -1);
  EXPECT_EQ(error.code, SHX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(shx_font_codes(nullptr, SHX_PART_PRIMARY, nullptr, 0, &error), -1);
  EXPECT_EQ(error.code, SHX_ERROR_NULL_ARGUMENT);
  // There is no error to fill in this call, so null gives the plain answer that it isn't a pair.
  EXPECT_EQ(shx_font_is_pair(nullptr), 0);
  shx_font_close(nullptr);
}

// ---- Refusals of texts and styles --------------------------------------------------

// Each function that lays out a text, called the same way; its return on failure is -1.
using LayoutCall = std::function<long(const shx_font*, const char*, const shx_style*, double, shx_error*)>;

// The comma operator counts the stroke and then yields 0, which tells the library to go on;
// another value would stop the drawing.
int count_strokes(void* user, const double*, size_t) { return ++*static_cast<int*>(user), 0; }
int count_arc_strokes(void* user, const shx_vertex*, size_t) { return ++*static_cast<int*>(user), 0; }

// Adapters that give four functions with different parameters one shape, so each bad text and
// style can be tried on all of them. The last two take no tolerance and leave that parameter
// unnamed.
const std::vector<std::pair<const char*, LayoutCall>> layout_calls = {
    {"shx_draw",
     [](const shx_font* f, const char* t, const shx_style* s, double tolerance, shx_error* e) -> long {
       int strokes = 0;
       return shx_draw(f, t, s, tolerance, count_strokes, &strokes, e);
     }},
    {"shx_draw_arcs",
     [](const shx_font* f, const char* t, const shx_style* s, double tolerance, shx_error* e) -> long {
       int strokes = 0;
       return shx_draw_arcs(f, t, s, tolerance, count_arc_strokes, &strokes, e);
     }},
    {"shx_measure",
     [](const shx_font* f, const char* t, const shx_style* s, double, shx_error* e) -> long {
       shx_extent extent;
       return shx_measure(f, t, s, &extent, e);
     }},
    {"shx_missing",
     [](const shx_font* f, const char* t, const shx_style* s, double, shx_error* e) -> long {
       uint32_t characters[4];
       const long count = shx_missing(f, t, s, characters, 4, e);
       // shx_missing returns a count, not a status. A count of 0 or more becomes 0, so the loop
       // can expect the same success value from each function even for a text with a missing
       // character.
       return count < 0 ? -1 : 0;
     }},
};

struct TextFailure {
  const char* what;
  std::string text;
  // Applied to a fresh default style, so each entry spoils one thing and the refusal can be traced
  // to it.
  std::function<void(shx_style&)> change;
  int code;
  std::string message_part;
};

TEST(LayoutFailures, EachFunctionRefusesBadTextsAndStyles) {
  const FontHandle font = open_font(project_font("shxsans.shx"));
  ASSERT_NE(font, nullptr);
  // For the entries whose text is at fault; the style stays valid.
  const auto same = [](shx_style&) {};
  // The byte named in a UTF-8 message is where the bad sequence starts, counted from 0: in abc E2
  // 82 that is byte 3, though the sequence breaks off later. C0 AF is a slash written in two
  // bytes, ED A0 80 is U+D800 and F4 90 80 80 is U+110000, one past the last code point. A height
  // or spacing can fail for its sign or for lying outside 1e-100 to 1e100, and for the spacing the
  // two messages are worded differently.
  const std::vector<TextFailure> failures = {
      {"lone continuation byte", "ab\x80", same, SHX_ERROR_UTF8, "at byte 2"},
      {"overlong slash", "\xC0\xAF", same, SHX_ERROR_UTF8, "at byte 0"},
      {"overlong three bytes", "x\xE0\x80\xAF", same, SHX_ERROR_UTF8, "at byte 1"},
      {"surrogate", "\xED\xA0\x80", same, SHX_ERROR_UTF8, "at byte 0"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", same, SHX_ERROR_UTF8, "at byte 0"},
      {"cut short", "abc\xE2\x82", same, SHX_ERROR_UTF8, "at byte 3"},
      {"Latin-1 byte", "gr\xFC\xDF", same, SHX_ERROR_UTF8, "at byte 2"},
      {"height 0", "A", [](shx_style& s) { s.height = 0; }, SHX_ERROR_STYLE, "height"},
      {"height negative", "A", [](shx_style& s) { s.height = -2; }, SHX_ERROR_STYLE, "height"},
      {"height NaN", "A", [](shx_style& s) { s.height = nan; }, SHX_ERROR_STYLE, "height"},
      {"height infinite", "A", [](shx_style& s) { s.height = infinity; }, SHX_ERROR_STYLE, "height"},
      {"height beyond 1e100", "A", [](shx_style& s) { s.height = 1e101; }, SHX_ERROR_STYLE, "height"},
      {"line spacing below 1e-100", "A", [](shx_style& s) { s.line_spacing = 1e-101; }, SHX_ERROR_STYLE, "line spacing"},
      {"width factor 0", "A", [](shx_style& s) { s.width_factor = 0; }, SHX_ERROR_STYLE, "width_factor"},
      {"width factor NaN", "A", [](shx_style& s) { s.width_factor = nan; }, SHX_ERROR_STYLE, "width_factor"},
      {"oblique 86", "A", [](shx_style& s) { s.oblique = 86; }, SHX_ERROR_STYLE, "oblique"},
      {"oblique -90", "A", [](shx_style& s) { s.oblique = -90; }, SHX_ERROR_STYLE, "oblique"},
      {"oblique NaN", "A", [](shx_style& s) { s.oblique = nan; }, SHX_ERROR_STYLE, "oblique"},
      {"rotation infinite", "A", [](shx_style& s) { s.rotation = -infinity; }, SHX_ERROR_STYLE, "rotation"},
      {"halign 3", "A", [](shx_style& s) { s.halign = 3; }, SHX_ERROR_STYLE, "halign"},
      {"halign -1", "A", [](shx_style& s) { s.halign = -1; }, SHX_ERROR_STYLE, "halign"},
      {"valign 4", "A", [](shx_style& s) { s.valign = 4; }, SHX_ERROR_STYLE, "valign"},
      {"line spacing 0", "A", [](shx_style& s) { s.line_spacing = 0; }, SHX_ERROR_STYLE, "line_spacing"},
      {"unknown code page", "A", [](shx_style& s) { s.codepage = "NO-SUCH-PAGE-42"; }, SHX_ERROR_CODEPAGE,
       "NO-SUCH-PAGE-42"},
  };
  for (const auto& [name, call] : layout_calls) {
    for (const TextFailure& failure : failures) {
      // Made anew in each round, so the change from the previous failure doesn't carry over.
      shx_style style = default_style();
      failure.change(style);
      shx_error error = stale_error();
      EXPECT_EQ(call(font.get(), failure.text.c_str(), &style, 0, &error), -1) << name << ", " << failure.what;
      EXPECT_EQ(error.code, failure.code) << name << ", " << failure.what << ": " << error.message;
      EXPECT_NE(std::string(error.message).find(failure.message_part), std::string::npos)
          << name << ", " << failure.what << ": " << error.message;
      EXPECT_EQ(call(font.get(), failure.text.c_str(), &style, 0, nullptr), -1) << name << " (no error wanted)";
    }
    const shx_style style = default_style();
    // The casts give the three tuples one common type, which the braced list needs; a bare nullptr
    // would have a type of its own.
    for (const auto& [what, font_argument, text, style_argument] :
         {std::tuple{"null font", static_cast<const shx_font*>(nullptr), "A", &style},
          std::tuple{"null text", static_cast<const shx_font*>(font.get()), static_cast<const char*>(nullptr), &style},
          std::tuple{"null style", static_cast<const shx_font*>(font.get()), "A", static_cast<const shx_style*>(nullptr)}}) {
      shx_error error = stale_error();
      EXPECT_EQ(call(font_argument, text, style_argument, 0, &error), -1) << name << ", " << what;
      EXPECT_EQ(error.code, SHX_ERROR_NULL_ARGUMENT) << name << ", " << what;
    }
    shx_error error = stale_error();
    // After all the refusals the same handle still works. The euro sign isn't in code page 850,
    // and a character the font lacks is not an error; the success must also clear the stale code
    // and message.
    EXPECT_EQ(call(font.get(), "Fine, \xE2\x82\xAC 5", &style, 0, &error), 0) << name << ": " << error.message;
    EXPECT_EQ(error.code, SHX_OK) << name;
    EXPECT_STREQ(error.message, "") << name;
  }
}

TEST(LayoutFailures, NullOutputsAndBadTolerances) {
  const FontHandle font = open_font(project_font("shxsans.shx"));
  ASSERT_NE(font, nullptr);
  const shx_style style = default_style();
  shx_error error;
  EXPECT_EQ(shx_draw(font.get(), "A", &style, 0, nullptr, nullptr, &error), -1);
  EXPECT_EQ(error.code, SHX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(shx_draw_arcs(font.get(), "A", &style, 0, nullptr, nullptr, &error), -1);
  EXPECT_EQ(error.code, SHX_ERROR_NULL_ARGUMENT);
  EXPECT_EQ(shx_measure(font.get(), "A", &style, nullptr, &error), -1);
  EXPECT_EQ(error.code, SHX_ERROR_NULL_ARGUMENT);
  // Null with room for 3 is refused, although null with capacity 0 is a valid way to ask for the
  // number of missing characters.
  EXPECT_EQ(shx_missing(font.get(), "A", &style, nullptr, 3, &error), -1);
  EXPECT_EQ(error.code, SHX_ERROR_NULL_ARGUMENT);
  // Zero is left out because it is valid and selects the default. NaN needs a check of its own in
  // the library, since it compares false with any bound.
  for (const double tolerance : {-0.1, nan, infinity}) {
    int strokes = 0;
    EXPECT_EQ(shx_draw(font.get(), "O", &style, tolerance, count_strokes, &strokes, &error), -1) << tolerance;
    EXPECT_EQ(error.code, SHX_ERROR_STYLE) << tolerance;
    EXPECT_NE(std::string(error.message).find("tolerance"), std::string::npos) << error.message;
    EXPECT_EQ(shx_draw_arcs(font.get(), "O", &style, tolerance, count_arc_strokes, &strokes, &error), -1);
    EXPECT_EQ(error.code, SHX_ERROR_STYLE) << tolerance;
    // Both drawing calls share this counter. It must still be 0, so the tolerance is checked
    // before the first stroke is handed out.
    EXPECT_EQ(strokes, 0);
  }
}

// ---- Drawing, measuring, missing characters ----------------------------------------

int stop_after_first(void* user, const double*, size_t) { return ++*static_cast<int*>(user), 7; }
// Negative where the callback for shx_draw returns 7, so that stopping is tried with both signs.
int stop_arcs_after_first(void* user, const shx_vertex*, size_t) { return ++*static_cast<int*>(user), -3; }

TEST(Draw, CallbackStopsTheDrawing) {
  const FontHandle font = open_font(project_font("shxsans.shx"));
  ASSERT_NE(font, nullptr);
  const shx_style style = default_style();
  int calls = 0;
  shx_error error = stale_error();
  // The result is 1 for a stopped drawing, not the callback's own 7 or -3. The text has several
  // strokes, so a single call proves that the rest were held back, and the error stays SHX_OK
  // because stopping isn't a failure.
  EXPECT_EQ(shx_draw(font.get(), "HHH", &style, 0, stop_after_first, &calls, &error), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(error.code, SHX_OK);
  calls = 0;
  EXPECT_EQ(shx_draw_arcs(font.get(), "HHH", &style, 0, stop_arcs_after_first, &calls, &error), 1);
  EXPECT_EQ(calls, 1);
}

TEST(Draw, EmptyTextAndSpacesDrawNothing) {
  const FontHandle font = open_font(project_font("shxsans.shx"));
  ASSERT_NE(font, nullptr);
  const shx_style style = default_style();
  // Spaces and line breaks move the position without drawing, so they must give the same empty
  // result as no text at all.
  for (const char* text : {"", "   ", "\n\n"}) {
    int strokes = 0;
    EXPECT_EQ(shx_draw(font.get(), text, &style, 0, count_strokes, &strokes, nullptr), 0);
    EXPECT_EQ(strokes, 0) << '"' << text << '"';
    shx_extent extent;
    ASSERT_EQ(shx_measure(font.get(), text, &style, &extent, nullptr), 0);
    // With nothing drawn there is no box; the flag says so and the coordinates are set to 0
    // instead of being left unset.
    EXPECT_EQ(extent.empty, 1);
    EXPECT_EQ(extent.min_x, 0);
    EXPECT_EQ(extent.max_y, 0);
  }
}

TEST(Measure, BoxHoldsTheStrokesAndLinesAreCounted) {
  const FontHandle font = open_font(project_font("shxround.shx"));
  ASSERT_NE(font, nullptr);
  shx_style style = default_style();
  style.height = 2.5;
  // Turning leaves circles round, so at width factor 1 the extent comes from the true arcs while
  // the strokes below are flattened. That is why the two are compared with a margin and not bit
  // for bit.
  style.rotation = 30;
  const std::string text = "Oslo 2024\nQuod";
  shx_extent extent;
  ASSERT_EQ(shx_measure(font.get(), text.c_str(), &style, &extent, nullptr), 0);
  EXPECT_EQ(extent.empty, 0);
  EXPECT_EQ(extent.lines, 2u);
  EXPECT_EQ(extent.missing, 0u);
  // A rough lower bound, 6.25: five characters, each half as wide as the height of 2.5. It catches
  // an advance left in the font's own units or at 0 without depending on the exact widths.
  EXPECT_GT(extent.advance, 5 * 2.5 * 0.5);
  const double tolerance = 1e-4;
  // Start values far outside the drawing, so the first point replaces all four.
  double min_x = 1e9, min_y = 1e9, max_x = -1e9, max_y = -1e9;
  for (const lib_test::Points& stroke : lib_test::strokes_of(font.get(), text, style, tolerance)) {
    // Steps by 2 because x and y alternate in a stroke.
    for (std::size_t i = 0; i < stroke.size(); i += 2) {
      min_x = std::min(min_x, stroke[i]), max_x = std::max(max_x, stroke[i]);
      min_y = std::min(min_y, stroke[i + 1]), max_y = std::max(max_y, stroke[i + 1]);
    }
  }
  // The flattened points lie inside the box of the true arcs, and reach it within the tolerance.
  EXPECT_GE(min_x, extent.min_x - 1e-9);
  // The 1e-9 allows for rounding only. Flattening cuts corners on the inside of an arc, so its
  // points must not pass the box, and the checks below allow it to fall short by no more than the
  // tolerance.
  EXPECT_LE(max_x, extent.max_x + 1e-9);
  EXPECT_GE(min_y, extent.min_y - 1e-9);
  EXPECT_LE(max_y, extent.max_y + 1e-9);
  EXPECT_NEAR(min_x, extent.min_x, tolerance);
  EXPECT_NEAR(max_x, extent.max_x, tolerance);
  EXPECT_NEAR(min_y, extent.min_y, tolerance);
  EXPECT_NEAR(max_y, extent.max_y, tolerance);
}

TEST(Missing, EachLackingCharacterOnceInOrder) {
  const std::string path = real_font("hershey-list-timesr.shx");
  if (path.empty()) GTEST_SKIP() << "real test fonts absent";
  const FontHandle font = open_font(path);
  ASSERT_NE(font, nullptr);
  const shx_style style = default_style();
  // é and ü are in code page 850 but not in this font (32..126 only).
  const char* text = "caf\xC3\xA9 \xC3\xBC \xC3\xA9t\xC3\xA9";
  uint32_t characters[8] = {};
  // The text has é three times and ü once, yet the answer is 2: repeats are dropped and the order
  // is that of first appearance.
  EXPECT_EQ(shx_missing(font.get(), text, &style, characters, 8, nullptr), 2);
  EXPECT_EQ(characters[0], 0xE9u);
  EXPECT_EQ(characters[1], 0xFCu);
  uint32_t first[1] = {};
  // With room for one, the first is stored and the return value is still the full 2, as
  // shx_font_codes does with its codes.
  EXPECT_EQ(shx_missing(font.get(), text, &style, first, 1, nullptr), 2);
  EXPECT_EQ(first[0], 0xE9u);
  shx_extent extent;
  ASSERT_EQ(shx_measure(font.get(), text, &style, &extent, nullptr), 0);
  // The measuring counts different characters as well, 2 and not the 4 places where one is
  // lacking.
  EXPECT_EQ(extent.missing, 2u);
  // A text the font covers completely gives 0, which also shows that null with capacity 0 is
  // accepted.
  EXPECT_EQ(shx_missing(font.get(), "cafe", &style, nullptr, 0, nullptr), 0);
}

}  // namespace
