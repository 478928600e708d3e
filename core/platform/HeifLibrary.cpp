#include "platform/HeifLibrary.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>
#include <string>

#include "platform/SystemLog.h"

namespace fotolode::heif {

HeifLibrary::Opened HeifLibrary::open(const char* soname) {
  Opened opened;
  // RTLD_LOCAL keeps its symbols (and its codecs') out of the way of later lookups; RTLD_NOW finds
  // a broken install here, once, rather than in the middle of a decode.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    opened.failure = reason ? reason : std::string(soname) + " does not load";
    return opened;
  }
  Functions functions;
  std::string missing;
#define FOTOLODE_HEIF_RESOLVE(name)                                           \
  functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  if (!functions.name && missing.empty()) missing = #name;
  FOTOLODE_HEIF_FUNCTIONS(FOTOLODE_HEIF_RESOLVE)
#undef FOTOLODE_HEIF_RESOLVE
  if (!missing.empty()) {
    // Kept open: a half-resolved table is never handed out, and closing a library whose codecs
    // may have started threads in their set-up is not safe.
    opened.failure = std::string(soname) + " has no " + missing;
    return opened;
  }
  opened.functions = functions;
  return opened;
}

const HeifLibrary::Functions* HeifLibrary::functions() {
  static std::once_flag once;
  static std::optional<Functions> loaded;
  std::call_once(once, [] {
    Opened opened = open(kFileName);
    if (!opened.functions) SystemLog::write("%@: %@", {kUnavailable, opened.failure});
    loaded = opened.functions;
  });
  return loaded ? &*loaded : nullptr;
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
