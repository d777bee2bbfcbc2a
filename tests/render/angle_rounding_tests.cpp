// The angle's cosine and sine come from the C library (double precision, as
// the old program's did) and are rounded to single precision. Libraries
// differ in the last bits of a double, so this checks, for every one of the
// 65,536 angles, that the library's values rounded to single are those of
// the correctly rounded cosine and sine (from MPFR) rounded to single: a
// library that breaks this would draw differently.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/x87.h"

namespace {

using platform::Extended;

// The angle in radians exactly as the renderer forms it: the degrees times
// the old program's short pi (a double) over 180 (a single), in extended,
// stored as a double.
double angle_radians(int angle_degrees) {
  Extended t = Extended(angle_degrees) * Extended(3.14159265358);
  t = platform::divide(t, Extended(180.0f));
  return platform::store_double(t);
}

class CorrectlyRounded {
 public:
  CorrectlyRounded() {
    mpfr_init2(argument_, 53);
    mpfr_init2(result_, 53);
  }
  ~CorrectlyRounded() {
    mpfr_clear(argument_);
    mpfr_clear(result_);
  }
  CorrectlyRounded(const CorrectlyRounded&) = delete;
  CorrectlyRounded& operator=(const CorrectlyRounded&) = delete;

  double cos(double x) {
    mpfr_set_d(argument_, x, MPFR_RNDN);
    mpfr_cos(result_, argument_, MPFR_RNDN);
    return mpfr_get_d(result_, MPFR_RNDN);
  }
  double sin(double x) {
    mpfr_set_d(argument_, x, MPFR_RNDN);
    mpfr_sin(result_, argument_, MPFR_RNDN);
    return mpfr_get_d(result_, MPFR_RNDN);
  }

 private:
  mpfr_t argument_;
  mpfr_t result_;
};

TEST(AngleRounding, LibraryCosineAndSineRoundToTheSameSinglesAsCorrectlyRoundedOnes) {
  CorrectlyRounded exact;
  int differing_doubles = 0;
  int failures = 0;
  for (int angle = std::numeric_limits<std::int16_t>::min(); angle <= std::numeric_limits<std::int16_t>::max(); ++angle) {
    const double radians = angle_radians(angle);
    const double library_cos = std::cos(radians);
    const double library_sin = std::sin(radians);
    const double exact_cos = exact.cos(radians);
    const double exact_sin = exact.sin(radians);
    if (library_cos != exact_cos) ++differing_doubles;
    if (library_sin != exact_sin) ++differing_doubles;
    const auto single_bits = [](double value) { return std::bit_cast<std::uint32_t>(static_cast<float>(value)); };
    if (single_bits(library_cos) != single_bits(exact_cos) || single_bits(library_sin) != single_bits(exact_sin)) {
      if (++failures <= 20) {
        ADD_FAILURE() << "angle " << angle << ": library cos " << library_cos << " sin " << library_sin
                      << ", correctly rounded cos " << exact_cos << " sin " << exact_sin;
      }
    }
  }
  EXPECT_EQ(failures, 0);
  // Not a requirement, only what this library gives: the doubles may differ.
  RecordProperty("differing_doubles", differing_doubles);
}

}  // namespace
