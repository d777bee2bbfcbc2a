// Case counts for tests that draw many random cases. A cross build's tests run
// under qemu-user, many times slower than natively (the random line test took
// 79 s on s390x); there such a test runs a tenth of its cases
// (SHXTEXT_EMULATED, set by the build).
#pragma once

namespace test_support {

#if SHXTEXT_EMULATED
inline constexpr bool emulated = true;
#else
inline constexpr bool emulated = false;
#endif

// `native` cases natively, a tenth of them (at least one) under emulation.
constexpr int case_count(int native) { return emulated ? (native >= 10 ? native / 10 : 1) : native; }

}  // namespace test_support
