/*
 * Draws a text bar that returns to the line start for each update, and ends the line on
 * destruction if anything was drawn.
 */
#include "ProgressBar.h"

#include <string>

#include "catalogue/UserTexts.h"
#include "platform/SystemLog.h"

namespace fotolode::cli {
using namespace user_texts;

ProgressBar::~ProgressBar() {
  if (drawn_) stream_ << "\n" << std::flush;
}

void ProgressBar::show(std::size_t remaining) {
  if (!enabled_ || total_ == 0) return;
  constexpr std::size_t kWidth = 30;
  // Capped so a remaining count above the total cannot wrap below zero. With 30 of 120 left, 90 *
  // 30 / 120 fills 22 cells.
  std::size_t done = total_ - std::min(remaining, total_);
  std::size_t filled = done * kWidth / total_;
  std::string line = "\r[" + std::string(filled, '#') + std::string(kWidth - filled, '.') + "] " +
                     SystemLog::format(kExportingRemaining, {static_cast<std::int64_t>(remaining)}) + "   ";
  std::lock_guard lock(mutex_);
  stream_ << line << std::flush;
  drawn_ = true;
}

}  // namespace fotolode::cli
