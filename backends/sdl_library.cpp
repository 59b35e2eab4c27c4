// Loading SDL2 at run time.
#include "backends/sdl_library.h"

#include <dlfcn.h>

namespace backends::sdl {

namespace {

// Loads SDL2 on first need and looks up its functions by name, with handle and failure together
// remembering how the one attempt ended.
void* handle = nullptr;
std::string failure;

}  // namespace

bool load(std::string* why) {
  // Both empty means not tried yet; a failure is kept and reported again without another attempt.
  if (!handle && failure.empty()) {
    handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* error = dlerror();
      failure = std::string("cannot load the window library SDL2: ") + (error ? error : "not found");
    }
  }
  if (!handle && why) *why = failure;
  return handle != nullptr;
}

void* symbol(const char* name) { return load(nullptr) ? dlsym(handle, name) : nullptr; }

}  // namespace backends::sdl
