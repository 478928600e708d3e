#pragma once

#include <cstddef>
#include <mutex>
#include <ostream>

namespace fotolode::cli {

// The remaining count of an export, as the desktop shows it, drawn as one line redrawn in place on
// a terminal; nothing at all when the stream is not one.
class ProgressBar {
 public:
  ProgressBar(std::ostream& stream, bool enabled, std::size_t total)
      : stream_(stream), enabled_(enabled), total_(total) {}
  ~ProgressBar();
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Called from any thread.
  void show(std::size_t remaining);

 private:
  std::ostream& stream_;
  bool enabled_;
  std::size_t total_;
  std::mutex mutex_;
  bool drawn_ = false;
};

}  // namespace fotolode::cli
