// Libraries opened at run time: a function found and called, and the
// loader's reason for a library or a function that is not there.
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "gfx/runtime_library.h"

namespace {

TEST(RuntimeLibraryTest, FindsFunctionsAndSaysWhyWhenItCannot) {
  struct Case {
    const char* name;
    const char* library;
    const char* function;
    const char* failure;  // a part of the reason; nullptr: found
  };
  const Case cases[] = {
      {"a function of zlib", "libz.so.1", "zlibVersion", nullptr},
      {"a function zlib lacks", "libz.so.1", "SDL_CreateWindow", "undefined symbol: SDL_CreateWindow"},
      {"no such library", "libshxtext-absent.so.0", "zlibVersion",
       "libshxtext-absent.so.0: cannot open shared object file"},
  };
  for (const Case& row : cases) {
    gfx::RuntimeLibrary library(row.library);
    decltype(&::zlibVersion) version = nullptr;
    library.find(row.function, version);
    if (row.failure == nullptr) {
      EXPECT_EQ(library.failure(), "") << row.name;
      ASSERT_NE(version, nullptr) << row.name;
      EXPECT_STREQ(version(), zlibVersion()) << row.name << ": the loaded zlib is the linked one";
    } else {
      EXPECT_EQ(version, nullptr) << row.name;
      EXPECT_NE(library.failure().find(row.failure), std::string::npos) << row.name << ": " << library.failure();
    }
  }
}

TEST(RuntimeLibraryTest, TheFirstFailureStands) {
  gfx::RuntimeLibrary library("libz.so.1");
  decltype(&::zlibVersion) function = nullptr;
  library.find("shxtext_no_such_function", function);
  library.find("zlibVersion", function);
  EXPECT_NE(function, nullptr) << "a later function is still found";
  EXPECT_NE(library.failure().find("shxtext_no_such_function"), std::string::npos) << library.failure();
}

}  // namespace
