// Inside gfx/ and drawing/ only: a shared library opened at run time, its
// functions found by name, so that a screen's libraries (or cairo, for PNG
// and PDF drawings) are loaded only when used (the headers still give each
// function's type).
#pragma once

#include <string>

namespace gfx {

class RuntimeLibrary {
 public:
  // Opens the library of that name (as the loader searches for it); failure()
  // says why when it cannot be opened. The library stays loaded to the end of
  // the process: neither SDL nor GLib is made to be unloaded.
  explicit RuntimeLibrary(const char* name);

  // Points `function` at the library's function of that name; where there is
  // none, at nothing, and failure() says so.
  template <typename Function>
  void find(const char* symbol, Function& function) {
    function = reinterpret_cast<Function>(address_of(symbol));
  }

  // "" when the library and every function asked for were found, else the
  // loader's reason for the first that was not.
  const std::string& failure() const { return failure_; }

 private:
  void* address_of(const char* symbol);

  void* handle_ = nullptr;
  std::string failure_;
};

}  // namespace gfx
