#include "platform/HeifLibrary.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <string>

#include "platform/SystemLog.h"

namespace fotolode::heif {
namespace {

struct Loaded {
  HeifLibrary::Functions functions;
  bool complete = false;
};

Loaded load() {
  Loaded loaded;
  // RTLD_LOCAL keeps its symbols (and its codecs') out of the way of later lookups; RTLD_NOW finds
  // a broken install here, once, rather than in the middle of a decode.
  void* handle = dlopen(HeifLibrary::kFileName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    SystemLog::write("%@: %@", {HeifLibrary::kUnavailable, reason ? reason : HeifLibrary::kFileName});
    return loaded;
  }
  std::string missing;
#define FOTOLODE_HEIF_RESOLVE(name)                                                  \
  loaded.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  if (!loaded.functions.name && missing.empty()) missing = #name;
  FOTOLODE_HEIF_FUNCTIONS(FOTOLODE_HEIF_RESOLVE)
#undef FOTOLODE_HEIF_RESOLVE
  if (!missing.empty()) {
    SystemLog::write("%@: %@ has no %@", {HeifLibrary::kUnavailable, HeifLibrary::kFileName, missing});
    // Kept open: a half-resolved table is never handed out, and closing a library whose codecs
    // may have started threads in their set-up is not safe.
    return loaded;
  }
  loaded.complete = true;
  return loaded;
}

}  // namespace

const HeifLibrary::Functions* HeifLibrary::functions() {
  static std::once_flag once;
  static Loaded loaded;
  std::call_once(once, [] { loaded = load(); });
  return loaded.complete ? &loaded.functions : nullptr;
}

bool HeifLibrary::beginsWithFileType(const unsigned char* bytes, std::size_t size) {
  return bytes && size >= 8 && std::memcmp(bytes + 4, "ftyp", 4) == 0;
}

bool HeifLibrary::isLoaded() {
  void* handle = dlopen(kFileName, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!handle) return false;
  // RTLD_NOLOAD still counts a reference; give it back.
  dlclose(handle);
  return true;
}

}  // namespace fotolode::heif
