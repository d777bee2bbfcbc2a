// One font drawn from eight threads at once gives every thread the strokes
// one thread alone gets. Run under ThreadSanitizer too (scripts/test.sh thread).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "shxtext/shxtext.h"
#include "tests/lib/lib_support.h"

namespace {

using lib_test::Points;

struct Job {
  std::string text;
  shx_style style;
};

// Texts that take every path of a drawing: arcs kept and flattened, code
// page conversions, several lines, the fonts' missing characters.
std::vector<Job> jobs() {
  // Four texts at two widths make eight jobs. Their order is fixed, so entry i of one drawing
  // compares with entry i of another.
  std::vector<Job> all;
  const char* texts[] = {"Hallo Welt", "Gr\xC3\xBC\xC3\x9F Gott \xC3\xA4\xC3\xB6", "Oslo\nQuod 80%%d",
                         "\xE6\x97\xA5\xE6\x9C\xAC AB \xE2\x82\xAC"};
  for (const char* text : texts) {
    for (const double width : {1.0, 0.75}) {
      shx_style style = lib_test::default_style();
      style.height = 2.5;
      style.width_factor = width;
      style.rotation = 15;
      style.halign = SHX_ALIGN_CENTER;
      all.push_back({text, style});
    }
  }
  return all;
}

// Gives one entry per job, in job order. A draw that fails adds an empty entry rather than none,
// which keeps the positions aligned.
std::vector<std::vector<Points>> draw_all(const shx_font* font, const std::vector<Job>& work) {
  std::vector<std::vector<Points>> drawn;
  for (const Job& job : work) drawn.push_back(lib_test::strokes_of(font, job.text, job.style, 0.001));
  return drawn;
}

void expect_threads_agree(const std::string& name) {
  const lib_test::FontHandle font = lib_test::open_font(name);
  ASSERT_NE(font, nullptr) << name;
  const std::vector<Job> work = jobs();
  // Drawn before any thread starts, so the reference comes from a font that nothing else is using.
  const std::vector<std::vector<Points>> alone = draw_all(font.get(), work);
  constexpr int thread_count = 8, rounds = 5;
  // Sized up front: each thread appends only to its own results[t], so no lock is needed and the
  // outer vector never moves its elements.
  std::vector<std::vector<std::vector<std::vector<Points>>>> results(thread_count);
  std::vector<std::thread> threads;
  for (int t = 0; t < thread_count; ++t) {
    // t is captured by value because the loop goes on changing it. What is captured by reference
    // outlives the threads, which are joined below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < rounds; ++round) results[t].push_back(draw_all(font.get(), work));
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < thread_count; ++t) {
    // Coordinates are compared as exact doubles, without a tolerance: a difference in the last bit
    // fails.
    for (int round = 0; round < rounds; ++round) EXPECT_EQ(results[t][round], alone) << name << ", thread " << t;
  }
}

TEST(Threads, EightThreadsDrawOneShapesFontAsOneDoes) {
  expect_threads_agree(lib_test::project_font("shxround.shx"));
}

TEST(Threads, EightThreadsDrawOnePairAsOneDoes) {
  // The two paths are joined by a comma into one name for a single open call.
  const std::string primary = lib_test::real_font("kst32b-ascii.shx"), bigfont = lib_test::real_font("kst32b-sjis.shx");
  if (primary.empty() || bigfont.empty()) GTEST_SKIP() << "real test fonts absent";
  expect_threads_agree(primary + "," + bigfont);
}

// Here opening runs concurrently as well, and no font handle is shared between the threads.
TEST(Threads, EightThreadsOpenAndDrawTheirOwnFonts) {
  const std::string name = lib_test::project_font("shxsans.shx");
  const lib_test::FontHandle reference = lib_test::open_font(name);
  ASSERT_NE(reference, nullptr);
  const std::vector<Job> work = jobs();
  const std::vector<std::vector<Points>> alone = draw_all(reference.get(), work);
  std::vector<std::vector<std::vector<Points>>> results(8);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      const lib_test::FontHandle own = lib_test::open_font(name);
      // A font that fails to open leaves this result empty, which differs from the eight entries
      // of the reference, so the comparison after the joins reports it.
      if (own) results[t] = draw_all(own.get(), work);
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, alone);
}

}  // namespace
