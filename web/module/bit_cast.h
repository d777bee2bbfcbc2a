// std::bit_cast for a C++ library that lacks it, from the compiler's builtin.
#pragma once
#include <version>
#if defined(__cplusplus) && !defined(__cpp_lib_bit_cast)
#include <bit>
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
