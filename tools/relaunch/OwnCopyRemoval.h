#pragma once

namespace fotolode::relaunch {

// The rename migration starts the relaunch tool from a copy in a private folder of the temporary
// directory, since the bundle that holds the tool moves meanwhile. The copy is needed only until it
// runs: then it removes itself and its folder, so no migration leaves one behind.
class OwnCopyRemoval {
 public:
  // Removes the running program's file and the folder it is in when the two are such a copy: the
  // folder is named as the migration names it, belongs to this user alone (0700) and holds the
  // program and nothing else. Anything else, the bundle's own tool above all, stays. False when
  // nothing was removed.
  static bool removeIfPrivateCopy();
};

}  // namespace fotolode::relaunch
