#include "gfx/runtime_library.h"

#include <dlfcn.h>

namespace gfx {

RuntimeLibrary::RuntimeLibrary(const char* name) : handle_(::dlopen(name, RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) failure_ = ::dlerror();
}

void* RuntimeLibrary::address_of(const char* symbol) {
  if (handle_ == nullptr) return nullptr;
  ::dlerror();  // a null symbol is told from an error only by dlerror
  void* address = ::dlsym(handle_, symbol);
  if (address == nullptr && failure_.empty()) {
    const char* reason = ::dlerror();
    failure_ = reason != nullptr ? reason : std::string(symbol) + " is null";
  }
  return address;
}

}  // namespace gfx
