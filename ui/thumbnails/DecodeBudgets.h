#pragma once

#include "ui/thumbnails/ByteBudget.h"

namespace fotolode::ui {

// What thumbnail decodes may hold at once, across every worker: the photos' bytes kept in memory
// (a HEIC, or a photo that is decrypted or kept inside a larger file), and the memory the decoders
// need for the pixels. A decode takes its share of the first before the second and never the other
// way round, so two decodes can never each wait for what the other holds.
struct DecodeBudgets {
  static constexpr qint64 kDefaultEncodedBytes = qint64{256} * 1024 * 1024;
  static constexpr qint64 kDefaultDecodeBytes = qint64{512} * 1024 * 1024;

  ByteBudget encodedBytes{kDefaultEncodedBytes};
  ByteBudget decodeBytes{kDefaultDecodeBytes};

  // The budgets of decodes that bring none of their own.
  static DecodeBudgets& shared() {
    static DecodeBudgets budgets;
    return budgets;
  }
};

}  // namespace fotolode::ui
