#pragma once

#include <string>

namespace fotolode {

// Removes a folder and everything in it without ever following a symbolic link: a link inside is
// removed as a link, and a folder swapped for a link while the removal runs stops it rather than
// leading it elsewhere. Nesting deeper than kMaxDepth is left in place, which bounds the stack.
class TreeRemoval {
 public:
  static constexpr int kMaxDepth = 64;

  // Removes `name` inside the open folder `parent`, which must be a real folder. False when any
  // part could not be removed (what could be is gone).
  static bool removeFolder(int parent, const std::string& name);
  // Whether removeFolder would remove all of it as it stands now: no nesting deeper than
  // kMaxDepth and every folder in it open to this process for removing its entries. Removes
  // nothing; for a caller that must not leave a folder half removed.
  static bool canRemoveFolder(int parent, const std::string& name);
};

}  // namespace fotolode
