// Writes the fuzzers' seed corpus: the hostile set (fonts up to a few KB, so
// the fuzzers stay fast), cuts of a valid font, and the project's own fonts
// with a sample text. Run by hand when the set changes; the files are kept in
// the repository:   hostile_corpus <repository>/fuzz/corpus
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "hostile_fonts.h"
#include "hostile_support.h"

namespace {

using hostile::Bytes;

constexpr std::size_t largest_seed_bytes = 8192;
// A drawing seed that costs more than this would slow the draw_text fuzzer
// down a thousandfold for every input mutated from it; the costliest fonts
// are still seeds of the loader's fuzzer, where they are cheap.
constexpr std::uint32_t costliest_drawing_work = 20000;

bool cheap_to_draw(const hostile::HostileFont& font) {
  return hostile::load_and_draw(font.font, font.text, font.angle).report.work_spent <= costliest_drawing_work;
}

std::string file_name_of(const std::string& name) {
  std::string slug;
  for (const char c : name) {
    if (c == '\'') continue;  // "image's" becomes "images"
    const bool keep = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (keep) slug.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    else if (!slug.empty() && slug.back() != '-') slug.push_back('-');
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

void write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) std::fprintf(stderr, "cannot write %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: hostile_corpus <corpus directory>\n");
    return 2;
  }
  const std::filesystem::path corpus = argv[1];
  const std::filesystem::path fonts = corpus / "fuzz_load_font";
  const std::filesystem::path drawings = corpus / "fuzz_draw_text";
  std::filesystem::create_directories(fonts);
  std::filesystem::create_directories(drawings);

  std::vector<hostile::HostileFont> set = hostile::hostile_fonts();
  set.push_back(hostile::full_screen_lines_font());
  set.push_back(hostile::wrapped_circles_font());
  for (const hostile::HostileFont& font : set) {
    if (font.font.size() > largest_seed_bytes) continue;
    const std::string name = file_name_of(font.name);
    write(fonts / (name + ".shx"), font.font);
    if (cheap_to_draw(font)) write(drawings / name, hostile::draw_text_fuzz_input(font));
  }

  const Bytes valid = hostile::every_command_font();
  write(fonts / "every-command.shx", valid);
  for (const int angle : {0, 30, 90}) {
    write(drawings / ("every-command-angle-" + std::to_string(angle)), hostile::draw_text_fuzz_input({"", valid, "ABCD", angle, {}}));
  }
  for (const std::size_t cut : {29, 30, 33, 45, 60}) {
    write(fonts / ("every-command-cut-at-" + std::to_string(cut) + ".shx"), Bytes(valid.begin(), valid.begin() + cut));
  }

  // The other kinds: a unifont and an extended bigfont that use every command,
  // with texts of their codes (0xE3 0x81 0x82 is U+3042 in UTF-8, but here
  // every byte is a code; 0x81 0x40 and 0x81 0x41 are the bigfont's).
  const std::pair<const char*, Bytes> kinds[] = {{"every-command-unifont", hostile::every_command_unifont()},
                                                 {"every-command-bigfont", hostile::every_command_bigfont()}};
  for (const auto& [name, font] : kinds) {
    write(fonts / (std::string(name) + ".shx"), font);
    for (const int angle : {0, 31}) {
      write(drawings / (std::string(name) + "-angle-" + std::to_string(angle)),
            hostile::draw_text_fuzz_input({"", font, "ABCD\x81\x40\x81\x41" "A", angle, {}}));
    }
  }

  for (const char* own : {"shxsans.shx", "shxround.shx"}) {
    std::ifstream in(std::filesystem::path(SHXTEXT_SOURCE_DIR) / "fonts" / own, std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) continue;
    write(fonts / own, bytes);
    write(drawings / file_name_of(own), hostile::draw_text_fuzz_input({"", bytes, "Hallo Welt 0123", 30, {}}));
  }
  return 0;
}
