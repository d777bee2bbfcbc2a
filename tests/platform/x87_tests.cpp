/*
 * Checks the x87-style arithmetic helpers at the edges where a result wraps, rounds or faults. The
 * fixture installs a handler that turns a float fault into an exception, and run_and_catch turns
 * that exception back into a value a table row can state. Each table test then compares the fault
 * first and looks at a numeric result only when none was expected. Inputs are printed as raw bits
 * on failure, since nearby extended values can look alike in decimal.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <optional>

#include "extended_bits.h"
#include "platform/x87.h"

namespace {

using platform::Extended;
using platform::FloatFault;
using platform::FloatFaultError;

// The fault handler is shared state outside the fixture, so it is set before each test and reset
// to null afterwards. Tests that expect FloatFaultError have to use this fixture.
class X87Test : public ::testing::Test {
 protected:
  void SetUp() override { platform::set_float_fault_handler(platform::throw_on_float_fault); }
  void TearDown() override { platform::set_float_fault_handler(nullptr); }
};

using extended_test::hex_bits;

// Returns the fault, or nullopt when the operation completes. A throw skips the assignment, so
// result keeps the caller's initial value. Exceptions other than FloatFaultError pass through and
// fail the test.
template <typename Result, typename Operation>
std::optional<FloatFault> run_and_catch(Operation operation, Result& result) {
  try {
    result = operation();
    return std::nullopt;
  } catch (const FloatFaultError& error) {
    return error.fault;
  }
}

TEST_F(X87Test, TruncateToPixelTruncatesWrapsAndFaultsAtTwoToTheSixtyThree) {
  // A power of two, so the double literal is exact. The rows built from it need Extended's 64-bit
  // significand: in double, 2^63 - 1 would round back to 2^63 and fault.
  const Extended two_63 = 9223372036854775808.0;
  struct Case {
    Extended input;
    std::int16_t expected;
    std::optional<FloatFault> fault;
    const char* edge;
  };
  // The expected value is the low 16 bits of the truncated integer, read as signed: 483920 - 7 *
  // 65536 = 25168. In rows with a fault, the 0 is only a filler.
  const Case cases[] = {
      {-12.999997, -12, std::nullopt, "negative values truncate toward zero"},
      {112.999997, 112, std::nullopt, "positive values truncate toward zero"},
      {-0.0, 0, std::nullopt, "negative zero"},
      {32767.9, 32767, std::nullopt, "largest value that needs no wrap"},
      {32768.0, -32768, std::nullopt, "first value that wraps"},
      {-32768.5, -32768, std::nullopt, "smallest value that needs no wrap"},
      {-32769.0, 32767, std::nullopt, "first negative value that wraps"},
      {65535.0, -1, std::nullopt, "wraps to -1"},
      {65536.0, 0, std::nullopt, "wraps to 0"},
      {483920.0, 25168, std::nullopt, "a far x coordinate wraps modulo 65536"},
      {two_63 - 1.0, -1, std::nullopt, "just below 2^63 converts"},
      {-two_63, 0, std::nullopt, "-2^63 fits in 64 bits"},
      {two_63, 0, FloatFault::domain, "2^63 does not fit"},
      {-two_63 - 2.0, 0, FloatFault::domain, "below -2^63 does not fit"},
      {Extended(0) / Extended(0), 0, FloatFault::domain, "NaN is invalid"},
  };
  for (const Case& c : cases) {
    std::int16_t result = 0;
    const auto fault = run_and_catch([&] { return platform::truncate_to_pixel(c.input); }, result);
    EXPECT_EQ(fault, c.fault) << c.edge << " input " << hex_bits(c.input);
    if (!c.fault) {
      EXPECT_EQ(result, c.expected) << c.edge << " input " << hex_bits(c.input);
    }
  }
}

TEST_F(X87Test, StoreSingleRoundsAndFaultsOnOverflow) {
  struct Case {
    Extended input;
    float expected;
    std::optional<FloatFault> fault;
    const char* edge;
  };
  // The smallest single denormal is about 1.4e-45. 1e-45 is more than half of it and rounds up to
  // it, while 1e-50 is far below half and becomes zero.
  const Case cases[] = {
      {Extended(1) / Extended(3), 0.3333333432674408f, std::nullopt, "one third rounds to nearest"},
      {Extended(21) / Extended(10), 2.0999999046325684f, std::nullopt, "21/10"},
      {static_cast<Extended>(FLT_MAX), FLT_MAX, std::nullopt, "largest single"},
      {static_cast<Extended>(FLT_MAX) * 2, 0, FloatFault::overflow, "beyond the largest single"},
      {-static_cast<Extended>(FLT_MAX) * 2, 0, FloatFault::overflow, "beyond the most negative single"},
      {1e-45, 1.4e-45f, std::nullopt, "underflow to a denormal passes silently"},
      {1e-50, 0.0f, std::nullopt, "underflow to zero passes silently"},
  };
  for (const Case& c : cases) {
    float result = 0;
    const auto fault = run_and_catch([&] { return platform::store_single(c.input); }, result);
    EXPECT_EQ(fault, c.fault) << c.edge << " input " << hex_bits(c.input);
    if (!c.fault) {
      EXPECT_EQ(result, c.expected) << c.edge;
    }
  }
  // 127^18 still fits in a single; the nineteenth multiplication overflows.
  float scale = 1.0f;
  for (int i = 0; i < 18; ++i) scale = platform::store_single(static_cast<Extended>(scale) * 127);
  // The scale is now about 7.4e37, so one more factor gives about 9.4e39, past the single limit of
  // about 3.4e38.
  EXPECT_THROW(platform::store_single(static_cast<Extended>(scale) * 127), FloatFaultError);
}

TEST_F(X87Test, DivideFaultsOnZeroDivisor) {
  struct Case {
    Extended dividend;
    Extended divisor;
    std::optional<FloatFault> fault;
  };
  // Zero over zero is expected as a domain fault, not a division by zero. The loop compares faults
  // only; the quotient's bits are checked after it.
  const Case cases[] = {
      {1.0, 0.0, FloatFault::divide_by_zero},
      {-1.0, 0.0, FloatFault::divide_by_zero},
      {0.0, 0.0, FloatFault::domain},
      {21.0, 10.0, std::nullopt},
  };
  for (const Case& c : cases) {
    Extended result = 0;
    const auto fault = run_and_catch([&] { return platform::divide(c.dividend, c.divisor); }, result);
    EXPECT_EQ(fault, c.fault) << hex_bits(c.dividend) << " / " << hex_bits(c.divisor);
  }
  // 21 / 10 rounded to 64 bits: 2.1 lies below the halfway point of the last bit.
  EXPECT_EQ(hex_bits(platform::divide(21, 10)), extended_test::hex({0x4000, 0x8666666666666666}));
}

TEST(X87FaultNames, AreTheOldRuntimeWords) {
  EXPECT_STREQ(platform::float_fault_name(FloatFault::divide_by_zero), "Divide by 0");
  EXPECT_STREQ(platform::float_fault_name(FloatFault::domain), "Domain");
  EXPECT_STREQ(platform::float_fault_name(FloatFault::overflow), "Overflow");
}

}  // namespace
