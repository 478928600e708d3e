#pragma once

#include <optional>

#include "catalogue/BackupModel.h"

namespace fotolode::ui {

// How an unlock ended, told on the main thread.
struct UnlockOutcome {
  BackupModel* backup = nullptr;
  // None when the password unlocked the backup.
  std::optional<UnlockFailure> failure;
  bool mustLoadAgain = false;
};

}  // namespace fotolode::ui
