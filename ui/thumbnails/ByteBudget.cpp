/*
 * Counts bytes under one mutex: acquire() blocks on a condition variable until its share fits and
 * answers with a Lease; giving that back, shrinking it or destroying it goes through release(),
 * which wakes the waiters. A Lease points at its budget, so the budget must outlive it.
 */
#include "ui/thumbnails/ByteBudget.h"

#include <algorithm>
#include <utility>

namespace fotolode::ui {

ByteBudget::Lease::Lease(Lease&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

ByteBudget::Lease& ByteBudget::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    // The share held so far goes back first; merely overwritten, it would stay counted in held_.
    giveBack();
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

void ByteBudget::Lease::shrinkTo(qint64 bytes) {
  bytes = std::max<qint64>(bytes, 0);
  if (!budget_ || bytes >= bytes_) return;
  budget_->release(bytes_ - bytes);
  bytes_ = bytes;
}

void ByteBudget::Lease::giveBack() {
  if (budget_ && bytes_ > 0) budget_->release(bytes_);
  budget_ = nullptr;
  bytes_ = 0;
}

ByteBudget::ByteBudget(qint64 totalBytes) : total_(std::max<qint64>(totalBytes, 1)) {}

ByteBudget::Lease ByteBudget::acquire(qint64 bytes) {
  if (bytes <= 0) return {};
  std::unique_lock lock(mutex_);
  // With a total of 100, a request for 300 becomes 100 and fits only once held_ is 0.
  bytes = std::min(bytes, total_);
  returned_.wait(lock, [&] { return held_ + bytes <= total_; });
  held_ += bytes;
  peak_ = std::max(peak_, held_);
  return Lease(this, bytes);
}

qint64 ByteBudget::totalBytes() const {
  std::lock_guard lock(mutex_);
  return total_;
}

void ByteBudget::setTotalBytes(qint64 totalBytes) {
  std::lock_guard lock(mutex_);
  total_ = std::max<qint64>(totalBytes, 1);
}

qint64 ByteBudget::heldBytes() const {
  std::lock_guard lock(mutex_);
  return held_;
}

qint64 ByteBudget::peakBytes() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

void ByteBudget::release(qint64 bytes) {
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
  }
  // Waiters want different amounts: waking just one could pick a request that still does not fit
  // while another would.
  returned_.notify_all();
}

}  // namespace fotolode::ui
