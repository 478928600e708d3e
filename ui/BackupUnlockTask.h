#pragma once

#include <optional>
#include <stop_token>
#include <thread>

#include <QObject>

#include "catalogue/BackupModel.h"
#include "formats/SecureBytes.h"

namespace fotolode::ui {

// How an unlock ended, told on the main thread.
struct UnlockOutcome {
  BackupModel* backup = nullptr;
  // None when the password unlocked the backup.
  std::optional<UnlockFailure> failure;
  bool mustLoadAgain = false;
};

// One backup's unlock, run on a thread of its own: the key derivation takes seconds, and the main
// thread must go on drawing meanwhile. The password is wiped as soon as the derivation has read
// it. `finished` comes on the main thread, queued; the task must outlive neither the backup nor
// the main thread's event loop. Its destruction stops the derivation, which ends within moments,
// and waits for that; the backup then stays locked.
class BackupUnlockTask : public QObject {
  Q_OBJECT

 public:
  BackupUnlockTask(BackupModel& backup, SecureBytes password, QObject* parent = nullptr);
  ~BackupUnlockTask() override;

  BackupModel& backup() const { return backup_; }
  // Stops the derivation; `finished` then comes with a Cancelled failure.
  void cancel() { thread_.request_stop(); }

 signals:
  void finished(const fotolode::ui::UnlockOutcome& outcome);

 private:
  BackupModel& backup_;
  std::jthread thread_;
};

}  // namespace fotolode::ui
