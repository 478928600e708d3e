#include "KeptUntilExit.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace fotolode::cli {
namespace {

std::atomic<bool> keeping{false};

// Never destroyed: what it holds is let go by the process's end, not by a destructor at exit.
struct Kept {
  std::mutex mutex;
  std::vector<std::unique_ptr<BackupModel>> backups;
};

Kept& kept() {
  static Kept* all = new Kept;
  return *all;
}

}  // namespace

void KeptUntilExit::enable() {
  keeping.store(true);
}

KeptUntilExit::~KeptUntilExit() {
  if (!keeping.load() || !backup_) return;
  Kept& all = kept();
  std::lock_guard lock(all.mutex);
  all.backups.push_back(std::move(backup_));
}

}  // namespace fotolode::cli
