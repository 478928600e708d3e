#pragma once

#include <optional>
#include <string_view>

namespace fotolode {

// Paths to remove however the program ends: at a normal exit, and on SIGINT, SIGTERM or SIGHUP,
// whose handler removes them with async-signal-safe calls only and then lets the signal act as it
// would have (the previous handler, or the default action: the program ends by that signal). The
// handlers are installed with the first registration; a signal ignored by then stays ignored and
// removes nothing. A fixed number of slots, so the handler
// never allocates and never takes a lock.
class TemporaryFileCleanup {
 public:
  static constexpr std::size_t kSlots = 64;
  static constexpr std::size_t kMaximumPath = 1024;

  // Registers a file and the folder that holds it (the folder may be empty: then only the file).
  // None when every slot is taken or a path is too long; the caller must then not create them.
  static std::optional<std::size_t> add(std::string_view file, std::string_view folder);
  // Registers a folder to be removed with everything in it, never following a link.
  static std::optional<std::size_t> addFolder(std::string_view folder);
  // Forgets a slot once its paths are removed by their owner.
  static void remove(std::size_t slot);
  // Unlinks every registered file and removes its folder, and every registered folder with what it
  // holds; safe inside a signal handler.
  static void removeAllNow();
};

}  // namespace fotolode
