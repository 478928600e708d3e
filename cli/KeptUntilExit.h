#pragma once

#include <memory>

#include "catalogue/BackupModel.h"

namespace fotolode::cli {

// Hands a loaded backup, when it goes out of scope, to the end of the process instead of freeing
// it: a catalogue of a million records takes as long to free record by record as a good share of
// listing it, and the system takes the whole process's memory back at once. Only the tool's own
// process asks for it (enable(), from main); a test that runs commands in its process keeps the
// usual destruction. A kept backup stays reachable from a static, so a leak checker sees memory
// still in use rather than a leak.
class KeptUntilExit {
 public:
  // From now on, every backup given to one of these is kept until the process ends.
  static void enable();

  explicit KeptUntilExit(std::unique_ptr<BackupModel>& backup) : backup_(backup) {}
  KeptUntilExit(const KeptUntilExit&) = delete;
  KeptUntilExit& operator=(const KeptUntilExit&) = delete;
  ~KeptUntilExit();

 private:
  std::unique_ptr<BackupModel>& backup_;
};

}  // namespace fotolode::cli
