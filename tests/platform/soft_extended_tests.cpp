// The software extended type: rounding edges with known results (run on
// every machine), its 128-bit integer steps, and, where long double is the
// x87 format, millions of operands checked bit for bit against the hardware.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "extended_bits.h"
#include "platform/soft_extended.h"
#include "platform/soft_extended_core.h"
#include "platform/wide_uint.h"
#include "platform/x87.h"

namespace {

using extended_test::Bits;
using extended_test::bits_of;
using extended_test::hex;
using extended_test::soft_from;
using platform::FloatFault;
using platform::SoftExtended;

// The significand stores its leading 1 explicitly in this bit, so `top` alone stands for 1.0 times
// the power of two in the exponent. A normal number must have the bit set; only an exponent field
// of 0 goes without it.
constexpr std::uint64_t top = std::uint64_t{1} << 63;
constexpr std::uint16_t one_exponent = 0x3FFF;  // biased exponent of 1.0

enum class Operation { add, subtract, multiply, divide };

// Lets the case tables hold the operation as data. Each operator runs once on the operands, so one
// rounding is all a case sees.
SoftExtended apply(Operation operation, SoftExtended a, SoftExtended b) {
  switch (operation) {
    case Operation::add: return a + b;
    case Operation::subtract: return a - b;
    case Operation::multiply: return a * b;
    case Operation::divide: return a / b;
  }
  // Reached only if the argument holds no enumerator; each named operation has returned above.
  return {};
}

// Operands and results are given as raw bits and compared as hex text, since comparing the values
// would take -0 for +0 and would never accept a NaN. A failure then prints the exact encodings.
TEST(SoftExtendedValues, EachOperationRoundsOnceToNearestEven) {
  struct Case {
    const char* edge;
    Operation operation;
    Bits a, b, expected;
  };
  constexpr Bits one{one_exponent, top};
  constexpr Bits minus_one{0x8000 | one_exponent, top};
  // The last bit of 1.0 is worth 2^-63, so adding this lands exactly halfway between two
  // neighbours. The even one wins: `top` stays `top`, while `top | 1` moves up to `top | 2`.
  constexpr Bits half_ulp_of_one{one_exponent - 64, top};  // 2^-64
  // Exponent field 0 has the same scale as field 1, just without the leading bit. That is why two
  // halves of `top >> 1` with exponent 0 add up to exponent 1 with `top`, the smallest normal.
  constexpr Bits smallest_subnormal{0, 1};
  constexpr Bits smallest_normal{1, top};
  constexpr Bits largest{0x7FFE, ~std::uint64_t{0}};
  // The highest exponent means infinity when only `top` is set; any further significand bit makes
  // it a NaN.
  constexpr Bits plus_infinity{0x7FFF, top};
  // The NaN the x87 gives for an invalid operation: sign set, and the bit below `top` set to mark
  // it quiet.
  constexpr Bits indefinite{0xFFFF, top | (top >> 1)};
  // Worked example, 1/3: 3 is 1.5 times 2, hence exponent `one_exponent + 1` and the two top bits.
  // The quotient is 1.333... times 2^-2, so its exponent is 0x3FFD. The significand repeats 1010,
  // and the part cut off is more than half a last bit, so the final A becomes B.
  const Case cases[] = {
      {"1/3 rounds up", Operation::divide, one, {one_exponent + 1, top | (top >> 1)}, {0x3FFD, 0xAAAAAAAAAAAAAAAB}},
      {"tie goes to the even 1", Operation::add, one, half_ulp_of_one, one},
      {"tie goes up to the even neighbour", Operation::add, {one_exponent, top | 1}, half_ulp_of_one,
       {one_exponent, top | 2}},
      {"just above the tie rounds up", Operation::add, one, {one_exponent - 64, top | 1}, {one_exponent, top | 1}},
      {"a bit far below only sticks", Operation::subtract, one, {one_exponent - 200, top}, one},
      {"carry out of the significand", Operation::add, {one_exponent, ~std::uint64_t{0}}, half_ulp_of_one,
       {one_exponent + 1, top}},
      {"cancellation is exact", Operation::subtract, {one_exponent, top | 3}, {one_exponent, top | 1},
       {one_exponent - 62, top}},
      {"x - x is +0", Operation::subtract, minus_one, minus_one, {0, 0}},
      {"-0 + -0 is -0", Operation::add, {0x8000, 0}, {0x8000, 0}, {0x8000, 0}},
      {"-0 - +0 is -0", Operation::subtract, {0x8000, 0}, {0, 0}, {0x8000, 0}},
      {"+0 times -1 is -0", Operation::multiply, {0, 0}, minus_one, {0x8000, 0}},
      {"half the smallest normal is subnormal", Operation::divide, smallest_normal, {one_exponent + 1, top},
       {0, top >> 1}},
      {"half the smallest subnormal ties to +0", Operation::divide, smallest_subnormal, {one_exponent + 1, top}, {0, 0}},
      {"three quarters of it rounds up to it", Operation::multiply, smallest_subnormal, {one_exponent - 1, top | (top >> 1)},
       smallest_subnormal},
      {"subnormals add exactly", Operation::add, {0, top >> 1}, {0, top >> 1}, smallest_normal},
      {"overflow to infinity", Operation::multiply, largest, {one_exponent + 1, top}, plus_infinity},
      {"-1 / 0 is -infinity", Operation::divide, minus_one, {0, 0}, {0xFFFF, top}},
      {"0 / 0 is the indefinite NaN", Operation::divide, {0, 0}, {0, 0}, indefinite},
      {"infinity - infinity is the indefinite NaN", Operation::subtract, plus_infinity, plus_infinity, indefinite},
      {"a signalling NaN comes back quiet", Operation::add, {0x7FFF, top | 5}, one, {0x7FFF, top | (top >> 1) | 5}},
  };
  for (const Case& c : cases) {
    const Bits got = bits_of(apply(c.operation, soft_from(c.a), soft_from(c.b)));
    EXPECT_EQ(hex(got), hex(c.expected)) << c.edge << ": " << hex(c.a) << ", " << hex(c.b);
  }
}

// Singles and doubles must each be rounded straight from the 80 bits. Going to single by way of
// double would round twice: 2^-150 with its last bit set becomes plain 2^-150 as a double, which
// then ties to 0 instead of giving the smallest subnormal.
TEST(SoftExtendedValues, NarrowingTruncationAndComparison) {
  struct Case {
    const char* edge;
    Bits value;
    std::uint32_t single_bits;
    std::uint64_t double_bits;
  };
  // In the NaN row, bits 40 and 41 of the significand are the lowest two that a single keeps, so
  // they arrive as the final 3 of 0xFFC00003. A double drops just 11 bits, which puts the same two
  // at 0x60000000.
  const Case cases[] = {
      {"1/3", {0x3FFD, 0xAAAAAAAAAAAAAAAB}, 0x3EAAAAAB, 0x3FD5555555555555},
      // FLT_MAX plus half its last bit: a tie, rounded to the even 2^128, an infinity.
      {"tie above the largest single", {one_exponent + 127, 0xFFFFFF8000000000}, 0x7F800000, 0x47EFFFFFF0000000},
      {"just below that tie", {one_exponent + 127, 0xFFFFFF7FFFFFFFFF}, 0x7F7FFFFF, 0x47EFFFFFF0000000},
      {"smallest single subnormal", {one_exponent - 149, top}, 0x00000001, 0x36A0000000000000},
      {"half of it ties to 0", {one_exponent - 150, top}, 0x00000000, 0x3690000000000000},
      {"a hair more rounds up", {one_exponent - 150, top | 1}, 0x00000001, 0x3690000000000000},
      {"largest single subnormal rounds up to normal", {one_exponent - 127, ~std::uint64_t{0}}, 0x00800000,
       0x3810000000000000},
      {"negative zero", {0x8000, 0}, 0x80000000, 0x8000000000000000},
      {"extended subnormal", {0, 1}, 0x00000000, 0x0000000000000000},
      {"NaN keeps its top bits, made quiet", {0xFFFF, top | 0x0000030000000000}, 0xFFC00003, 0xFFF8000060000000},
  };
  for (const Case& c : cases) {
    const SoftExtended value = soft_from(c.value);
    // Compared as integers, so the sign of a zero and the payload of a NaN count as well.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value.to_float()), c.single_bits) << c.edge;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(value.to_double()), c.double_bits) << c.edge;
  }

  struct Truncation {
    Bits value;
    std::int64_t expected;
  };
  // The first value is just under 13 in size (1.625 times 2^3), and dropping the fraction gives
  // -12, where rounding down would give -13. The third is 2^63 - 0.5, whose whole part is the
  // largest 64-bit integer. The last is -2^63 exactly, the one value of that exponent that still
  // fits.
  const Truncation truncations[] = {
      {{0xC002, 0xCFFFFFFFFFFFFFFF}, -12},                // -12.999...
      {{0x3FFE, 0xFFFFFFFFFFFFFFFF}, 0},                  // just below 1
      {{one_exponent + 62, ~std::uint64_t{0}}, std::numeric_limits<std::int64_t>::max()},
      {{0x8000 | (one_exponent + 63), top}, std::numeric_limits<std::int64_t>::min()},
  };
  for (const Truncation& t : truncations) {
    EXPECT_EQ(soft_from(t.value).truncate_toward_zero(), t.expected) << hex(t.value);
  }

  // A NaN is unordered: every comparison here is false, even against itself with identical bits.
  const SoftExtended nan = SoftExtended(0) / SoftExtended(0);
  EXPECT_FALSE(nan == nan);
  EXPECT_FALSE(nan < SoftExtended(1) || nan > SoftExtended(1) || nan <= nan);
  // The two zeros differ in their sign bit, so equality cannot be a plain comparison of bits.
  EXPECT_TRUE(SoftExtended(-0.0) == SoftExtended(0));
  EXPECT_TRUE(SoftExtended(-3) < SoftExtended(-2) && SoftExtended(-2) < SoftExtended(0.5f));
  // The smallest subnormal must sort between zero and the smallest normal, although its
  // significand has no leading bit.
  EXPECT_TRUE(soft_from({0, 1}) > SoftExtended(0) && soft_from({0, 1}) < soft_from({1, top}));
}

#if defined(__SIZEOF_INT128__)
// Built only where the compiler has a 128-bit integer to serve as the reference for the portable
// steps.
TEST(WideIntegers, PortableStepsMatchTheCompilersOwn) {
  using platform::wide::Native;
  using platform::wide::Portable;
  // A fixed seed gives the same operands on every run, so a failure can be repeated.
  std::mt19937_64 random(11);
  // The first 64 rounds take each pair of these eight values once, through `i % 8` and `i / 8`;
  // random operands follow.
  const std::uint64_t edges[] = {0, 1, 0xFFFFFFFF, 0x100000000, top, top | 1, ~std::uint64_t{0}, ~std::uint64_t{0} - 1};
  // A quarter of the configured count. It takes a count of at least 256 to get through all 64 edge
  // pairs.
  const long cases = extended_test::case_count("SHXTEXT_DIFFERENTIAL_CASES", SHXTEXT_DIFFERENTIAL_CASES) / 4;
  for (long i = 0; i < cases; ++i) {
    const std::uint64_t a = i < 64 ? edges[i % 8] : random();
    // The random shift varies the width of `b` from 64 bits down to one or none, since unshifted
    // random numbers are nearly always wide.
    const std::uint64_t b = i < 64 ? edges[i / 8] : random() >> (random() % 64);
    const auto wanted = Native::multiply(a, b);
    const auto got = Portable::multiply(a, b);
    ASSERT_TRUE(got.high == wanted.high && got.low == wanted.low) << a << " * " << b;

    // A divisor with its top bit set and a high word below it, at the edges too.
    const std::uint64_t divisor = i < 64 ? (edges[i % 8] | top) : random() | top;
    // `high` must stay below the divisor, or the quotient would not fit in 64 bits. In the edge
    // rounds it counts down from the largest value allowed: edge 0 gives `divisor - 1`, edge 1
    // gives `divisor - 2`.
    const std::uint64_t high = i < 64 ? divisor - 1 - (edges[i / 8] % divisor) : random() % divisor;
    const std::uint64_t low = i < 64 ? edges[(i + 3) % 8] : random();
    const auto quotient = Native::divide({high, low}, divisor);
    const auto portable = Portable::divide({high, low}, divisor);
    ASSERT_TRUE(portable.quotient == quotient.quotient && portable.remainder == quotient.remainder)
        << high << ":" << low << " / " << divisor;
  }
}
#endif

// ---- Against the hardware ------------------------------------------------------

// Operands from every region that matters: ties, carries and cancellation
// (pairs of related operands), subnormal results, values near the largest
// single and double, the 2^63 edges, signed zeros, infinities and NaNs.
class OperandSource {
 public:
  // Every operand comes from this one generator, so adding or removing a draw anywhere changes all
  // operands after it for the same seed.
  explicit OperandSource(std::uint64_t seed) : random_(seed) {}

  Bits any() {
    switch (random_() % 10) {
      // Exponents 1 to 0x7FFE: the whole range of normal numbers.
      case 0: return signed_bits(static_cast<int>(1 + random_() % 0x7FFE), random_() | top);
      // Within 2^70 of 1 either way, two operands often overlap in a sum, and their products stay
      // far from overflow.
      case 1: return signed_bits(around_one(70), random_() | top);
      case 2: return integer();
      case 3: return signed_bits(around_one(70), pattern());
      case 4: return signed_bits(0, (random_() >> (random_() % 64)) & ~top);  // subnormal (or zero)
      // Exponents within 200 of either end, where products and quotients overflow or become
      // subnormal.
      case 5: return signed_bits(static_cast<int>(random_() % 2 == 0 ? 1 + random_() % 200 : 0x7FFE - random_() % 200), pattern());
      case 6: return special();
      case 7: return near_narrow_limits();
      // Sizes from 2^61 to just below 2^65, on both sides of the limit of a signed 64-bit integer.
      case 8: return signed_bits(static_cast<int>(one_exponent + 61 + random_() % 4), pattern());
      default: return signed_bits(around_one(16382), random_() | top);
    }
  }

  // A second operand close to the first in exponent, and often in significand.
  Bits related(Bits a) {
    // Shifts of 0 to 71 go past the 64 bits of the significand, so the smaller operand may overlap
    // the larger one, sit at its rounding position or lie wholly below it.
    const int shift = static_cast<int>(random_() % 72);
    const int exponent = (a.sign_exponent & 0x7FFF) - shift;
    // Subtracting the shift can leave the normal range, as it does for a zero or subnormal `a`; an
    // unrelated operand is used then.
    if (exponent <= 0 || exponent >= 0x7FFF) return any();
    std::uint64_t significand = a.significand | top;
    switch (random_() % 3) {
      case 0: significand ^= random_() >> (random_() % 64); break;  // differs in the low bits
      case 1: significand = pattern(); break;                        // lands on ties
      default: break;                                                 // same significand
    }
    // The exclusive or above may have cleared the leading bit, so it is set again to keep the
    // number normal. The sign is drawn afresh, which makes sums cancel as well as differences.
    return {static_cast<std::uint16_t>(sign() | exponent), significand | top};
  }

  std::uint64_t next() { return random_(); }

 private:
  std::uint16_t sign() { return random_() % 2 == 0 ? 0 : 0x8000; }
  // Takes the significand as given: callers with a nonzero exponent must set `top` themselves, and
  // the subnormal case relies on it staying clear.
  Bits signed_bits(int exponent, std::uint64_t significand) {
    return {static_cast<std::uint16_t>(sign() | exponent), significand};
  }
  // Both ends are included, hence `2 * spread + 1` choices. A spread of 16382 reaches down to
  // exponent 1; a larger one would leave the normal range.
  std::uint16_t around_one(int spread) {
    return static_cast<std::uint16_t>(one_exponent - spread + static_cast<int>(random_() % (2 * spread + 1)));
  }
  // Significands with long runs of zeros or ones, where ties and carries happen.
  std::uint64_t pattern() {
    // 0xFFFFFF8000000000 is 25 ones, exactly halfway between two singles, and 0xFFFFFFFFFFFFF800
    // is 53 ones, the fullest significand a double holds. The last entry is a run of ones followed
    // by random bits.
    const std::uint64_t patterns[] = {top, ~std::uint64_t{0}, top | 1, top | (top >> 1), 0xFFFFFF8000000000,
                                      0xFFFFFFFFFFFFF800, top | (random_() & 0xFF),
                                      top | (random_() << (random_() % 64)), ~(random_() >> (random_() % 63 + 1))};
    return patterns[random_() % std::size(patterns)] | top;
  }
  Bits integer() {  // whole numbers of up to 40 bits: products and sums of them round at ties
    // The shift leaves at most 40 bits. Setting the lowest one keeps `n` from being 0, which would
    // make `width` 0 and the shift by 64 below undefined.
    const std::uint64_t n = (random_() >> (24 + random_() % 40)) | 1;
    const int width = 64 - std::countl_zero(n);
    // Moves the leading 1 up to the top bit. For n = 5 the width is 3, so the exponent is that of
    // 4 and the significand is 5 << 61, which is 1.25: 1.25 times 4 is 5.
    return {static_cast<std::uint16_t>(sign() | (one_exponent + width - 1)), n << (64 - width)};
  }
  Bits special() {
    // The shifts decide the kind of NaN. `random_() >> 2` cannot reach the quiet bit, so a NaN is
    // quiet only where `top >> 1` is set explicitly. The `| 1` keeps the signalling one from
    // turning into an infinity.
    const Bits specials[] = {{0, 0}, {0x8000, 0}, {0x7FFF, top}, {0xFFFF, top}, {0xFFFF, top | (top >> 1)},
                             {0x7FFF, top | (top >> 1) | (random_() >> 2)}, {0x7FFF, top | 1 | (random_() >> 3)},
                             {0xFFFF, top | (random_() >> 2)}};
    return specials[random_() % std::size(specials)];
  }
  Bits near_narrow_limits() {
    const Bits limits[] = {
        {one_exponent + 127, 0xFFFFFF0000000000},  // FLT_MAX
        {one_exponent + 127, 0xFFFFFF8000000000},  // halfway to 2^128
        {one_exponent - 126, top},                 // FLT_MIN
        {one_exponent - 150, top},                 // half the smallest single subnormal
        {one_exponent + 1023, 0xFFFFFFFFFFFFF800}, // DBL_MAX
        {one_exponent + 1023, 0xFFFFFFFFFFFFFC00}, // halfway to 2^1024
        {one_exponent - 1075, top},                // half the smallest double subnormal
        {one_exponent + 63, top},                  // 2^63
    };
    Bits b = limits[random_() % std::size(limits)];
    b.significand += static_cast<std::uint64_t>(static_cast<int>(random_() % 9) - 4);  // a few ulps either way
    // Stepping down from a significand of `top` clears the leading bit; it is put back so that the
    // number stays normal.
    b.significand |= top;
    b.sign_exponent |= sign();
    return b;
  }

  std::mt19937_64 random_;
};

std::string shown(Bits bits) { return hex(bits); }
// Plain integers are printed in the significand's place after a zero exponent, so one failure
// message serves both kinds of result.
std::string shown(std::uint64_t bits) { return hex({0, bits}); }

class SoftExtendedDifferential : public ::testing::Test {
 protected:
  // Skipping here keeps the test bodies from running, as they read and write the bytes of a long
  // double in the x87 layout.
  void SetUp() override {
    if (!extended_test::long_double_is_x87) GTEST_SKIP() << "long double is not the x87 format here";
  }
};

// Returns the fault that `step` raised, or nothing if it ran to its end. A fault leaves `step` by
// exception, so an assignment waiting for the result never happens and the caller's variable keeps
// its starting value.
std::optional<FloatFault> fault_of(const std::function<void()>& step) {
  platform::set_float_fault_handler(platform::throw_on_float_fault);
  std::optional<FloatFault> fault;
  try {
    step();
  } catch (const platform::FloatFaultError& error) {
    fault = error.fault;
  }
  platform::set_float_fault_handler(nullptr);
  return fault;
}

TEST_F(SoftExtendedDifferential, EveryOperationMatchesTheHardwareBitForBit) {
  using extended_test::hardware_from;
  namespace core = platform::soft_core;
  namespace wide = platform::wide;
  OperandSource source(20261222);
  const long cases = extended_test::case_count("SHXTEXT_DIFFERENTIAL_CASES", SHXTEXT_DIFFERENTIAL_CASES);
  long mismatches = 0;
  // Stops soon after 20 mismatches, so a broken operation does not flood the log. One round can
  // add several, so the total may pass 20.
  for (long i = 0; i < cases && mismatches < 20; ++i) {
    const Bits a = source.any();
    // A third of the pairs are related, since independent operands seldom cancel or tie.
    const Bits b = source.next() % 3 == 0 ? source.related(a) : source.any();
    const long double x = hardware_from(a);
    const long double y = hardware_from(b);
    const SoftExtended p = soft_from(a);
    const SoftExtended q = soft_from(b);
    // Compared as bits; formatted only when they differ.
    const auto differs = [&](const char* what, auto hardware, auto software) {
      // Equality of the bits, so signed zeros and NaN payloads must agree too.
      if (hardware == software) return;
      ++mismatches;
      ADD_FAILURE() << what << " of " << hex(a) << ", " << hex(b) << ": hardware " << shown(hardware)
                    << ", software " << shown(software);
    };
    differs("sum", bits_of(x + y), bits_of(p + q));
    differs("difference", bits_of(x - y), bits_of(p - q));
    differs("product", bits_of(x * y), bits_of(p * q));
    differs("quotient", bits_of(x / y), bits_of(p / q));
    // Names the portable integer steps explicitly, so they are checked whichever steps the
    // operators use.
    differs("portable product", bits_of(x * y), bits_of(core::multiply<wide::Portable>(p, q)));
    differs("portable quotient", bits_of(x / y), bits_of(core::divide<wide::Portable>(p, q)));
    // Packs three answers into bits 0 to 2: less gives 1, equal 2, greater 4, and a NaN operand 0.
    const auto order = [](bool less, bool equal, bool greater) {
      return std::uint64_t{less} | std::uint64_t{equal} << 1 | std::uint64_t{greater} << 2;
    };
    differs("comparison", order(x < y, x == y, x > y), order(p < q, p == q, p > q));
    differs("single", std::uint64_t{std::bit_cast<std::uint32_t>(static_cast<float>(x))},
            std::uint64_t{std::bit_cast<std::uint32_t>(p.to_float())});
    differs("double", std::bit_cast<std::uint64_t>(static_cast<double>(x)), std::bit_cast<std::uint64_t>(p.to_double()));
    // Reuses the packing for two other answers: bit 0 for NaN, bit 1 for infinity.
    differs("kind", order(std::isnan(x), std::isinf(x), false), order(p.is_nan(), p.is_infinite(), false));
    // Construction from float, double and int: any bit pattern, subnormals and NaNs included.
    // Every fourth pattern has its exponent cleared: a subnormal.
    const bool subnormal = i % 4 == 0;
    const std::uint64_t pattern = source.next();
    // The mask keeps the sign and the 23 fraction bits and clears the exponent.
    const auto single = std::bit_cast<float>(static_cast<std::uint32_t>(pattern) & (subnormal ? 0x807FFFFFu : ~0u));
    const auto wide = std::bit_cast<double>(pattern & (subnormal ? 0x800FFFFFFFFFFFFFu : ~std::uint64_t{0}));
    // Shifting the signed upper half by 0 to 30 gives integers of many sizes and keeps their sign.
    const auto whole = static_cast<int>(static_cast<std::int32_t>(pattern >> 32) >> (pattern % 31));
    differs("from single", bits_of(static_cast<long double>(single)), bits_of(SoftExtended(single)));
    differs("from double", bits_of(static_cast<long double>(wide)), bits_of(SoftExtended(wide)));
    differs("from int", bits_of(static_cast<long double>(whole)), bits_of(SoftExtended(whole)));
    // Converting to a 64-bit integer is defined only when the result fits: -2^63 does, +2^63 does
    // not. A NaN fails both comparisons and is left out.
    if (std::fabs(x) < 9223372036854775808.0L || x == -9223372036854775808.0L) {
      differs("truncation", static_cast<std::uint64_t>(static_cast<std::int64_t>(x)),
              static_cast<std::uint64_t>(p.truncate_toward_zero()));
      differs("truncation from the bits", static_cast<std::uint64_t>(static_cast<std::int64_t>(x)),
              static_cast<std::uint64_t>(platform::truncate_toward_zero(x)));
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The fault rules, run through the hardware and the software primitives on
// the boundary operands: the same result and the same fault.
TEST_F(SoftExtendedDifferential, FaultsMatchTheHardware) {
  using extended_test::hardware_from;
  namespace rules = platform::rules;
  OperandSource source(7);
  std::vector<Bits> values = {{0, 0}, {0x8000, 0}, {0x7FFF, top}, {0xFFFF, top}, {0xFFFF, top | (top >> 1)}};
  for (std::uint16_t sign : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
    for (std::uint64_t significand : {top, top | 1, ~std::uint64_t{0}}) {
      // With exponent 62 the values are all below 2^63, with 63 only -2^63 itself fits a signed
      // 64-bit integer, and with 64 none does.
      for (int exponent : {one_exponent + 62, one_exponent + 63, one_exponent + 64}) {
        values.push_back({static_cast<std::uint16_t>(sign | exponent), significand});  // the 2^63 edges
      }
      // The largest single, a value just below the tie above it, and the tie itself. The first two
      // round to the largest single, the last to infinity.
      for (std::uint64_t near_max : {0xFFFFFF0000000000, 0xFFFFFF7FFFFFFFFF, 0xFFFFFF8000000000}) {
        values.push_back({static_cast<std::uint16_t>(sign | (one_exponent + 127)), near_max});  // single overflow
      }
    }
  }
  for (int i = 0; i < 300; ++i) values.push_back(source.any());
  for (const Bits& value : values) {
    const long double x = hardware_from(value);
    const SoftExtended p = soft_from(value);
    std::int16_t pixel_x = 0, pixel_p = 0;
    // The two calls may run in either order, because each one sets the handler and clears it
    // again.
    EXPECT_EQ(fault_of([&] { pixel_x = rules::truncate_to_pixel(x); }),
              fault_of([&] { pixel_p = rules::truncate_to_pixel(p); }))
        << "pixel of " << hex(value);
    // After a fault both sides still hold their initial 0, so this compares real results only when
    // neither faulted.
    EXPECT_EQ(pixel_x, pixel_p) << "pixel of " << hex(value);
    float single_x = 0, single_p = 0;
    EXPECT_EQ(fault_of([&] { single_x = rules::store_single(x); }),
              fault_of([&] { single_p = rules::store_single(p); }))
        << "single of " << hex(value);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(single_x), std::bit_cast<std::uint32_t>(single_p)) << hex(value);
    // Zeros of both signs make each value meet a division by zero, and 0 / 0 among them; the third
    // divisor is drawn from the same list.
    for (const Bits& divisor : {Bits{0, 0}, Bits{0x8000, 0}, values[static_cast<std::size_t>(source.next() % values.size())]}) {
      long double quotient_x = 0;
      SoftExtended quotient_p;
      EXPECT_EQ(fault_of([&] { quotient_x = rules::divide(x, hardware_from(divisor)); }),
                fault_of([&] { quotient_p = rules::divide(p, soft_from(divisor)); }))
          << hex(value) << " / " << hex(divisor);
      // When both sides fault, this compares the starting values, so it relies on a default
      // SoftExtended having the bits of +0.
      EXPECT_EQ(hex(bits_of(quotient_x)), hex(bits_of(quotient_p))) << hex(value) << " / " << hex(divisor);
    }
  }
}

}  // namespace
