#include "ui/BackupUnlockTask.h"

#include <QMetaObject>

namespace fotolode::ui {

BackupUnlockTask::BackupUnlockTask(BackupModel& backup, SecureBytes password, QObject* parent)
    : QObject(parent), backup_(backup) {
  thread_ = std::jthread([this, password = std::move(password)](std::stop_token stop) mutable {
    auto unlocked = backup_.unlock(password, stop);
    password.wipe();
    UnlockOutcome outcome{&backup_, std::nullopt, false};
    if (unlocked) outcome.mustLoadAgain = unlocked->mustLoadAgain;
    else outcome.failure = unlocked.error();
    // Queued to this object: dropped if the task is gone by the time the main thread gets to it.
    QMetaObject::invokeMethod(
        this, [this, outcome] { emit finished(outcome); }, Qt::QueuedConnection);
  });
}

BackupUnlockTask::~BackupUnlockTask() {
  // Quitting must not wait for seconds of key derivation whose result nobody will see.
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace fotolode::ui
