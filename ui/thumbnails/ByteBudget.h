#pragma once

#include <condition_variable>
#include <mutex>

#include <QtGlobal>

namespace fotolode::ui {

// A number of bytes that threads take shares of and give back, so that what they hold together
// stays within it: a thread that asks for more than is left waits until enough comes back. A share
// larger than the whole budget waits until nothing else is held and then takes all of it, so no
// request waits for ever. Counts what is held at most, for the tests that check the bound.
class ByteBudget {
 public:
  // A share, given back when it goes.
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() { giveBack(); }

    qint64 bytes() const { return bytes_; }
    // Gives back what is held beyond `bytes`, once a reader knows what it needs; never grows.
    void shrinkTo(qint64 bytes);
    void giveBack();

   private:
    friend class ByteBudget;
    Lease(ByteBudget* budget, qint64 bytes) : budget_(budget), bytes_(bytes) {}
    ByteBudget* budget_ = nullptr;
    qint64 bytes_ = 0;
  };

  explicit ByteBudget(qint64 totalBytes);
  ByteBudget(const ByteBudget&) = delete;
  ByteBudget& operator=(const ByteBudget&) = delete;

  // Waits until `bytes` fit beside what the others hold; 0 bytes never waits.
  Lease acquire(qint64 bytes);

  qint64 totalBytes() const;
  // Only while nothing is held (a test sets a small budget before any work).
  void setTotalBytes(qint64 totalBytes);
  qint64 heldBytes() const;
  qint64 peakBytes() const;

 private:
  void release(qint64 bytes);

  mutable std::mutex mutex_;
  std::condition_variable returned_;
  qint64 total_;
  qint64 held_ = 0;
  qint64 peak_ = 0;
};

}  // namespace fotolode::ui
