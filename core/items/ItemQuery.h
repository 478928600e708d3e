#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "formats/MediaRecord.h"
#include "items/ItemTimeline.h"

namespace fotolode {

// Which items a grid shows: a kind or a flag, an album, and words to search for. All items pass
// the default query.
struct ItemQuery {
  enum class Show { All, Photos, Videos, Favourites, RecentlyDeleted, Hidden };

  Show show = Show::All;
  // Only the items of the album of that name.
  std::optional<std::string> album;
  // Words that must all match, each a part of the item's name or of the name a person knows it by
  // ("0042", "img_"), a year ("2023"), a month ("2023-06", "2023/6") or a month's name or the start
  // of one ("June", "jun"), in any letter case. Letters beyond ASCII match as given: a caller
  // that wants them matched in any case folds them (and the month names) first.
  std::string text;
  // Only the items no newer backup of the device holds, in a library of several backups.
  bool onlyInOlderBackups = false;

  bool operator==(const ItemQuery&) const = default;
  bool passesAll() const {
    return show == Show::All && !album && !onlyInOlderBackups && text.find_first_not_of(" \t") == std::string::npos;
  }

  // The names of each month a search knows, January first: those of the user's language, with
  // or without the English ones, all in lower case.
  using MonthNames = std::array<std::vector<std::string>, 12>;
  static const MonthNames& englishMonthNames();

  // The record indexes of the timeline's order that pass, in that order. `olderOnly` says, by
  // record index, which records only older backups hold; a record past its end is held by the
  // newest.
  std::vector<std::size_t> matching(const std::vector<const MediaRecord*>& records, const ItemTimeline& timeline,
                                    const MonthNames& monthNames = englishMonthNames(),
                                    const std::vector<bool>& olderOnly = {}) const;

  // The names of the albums any of the records belongs to, sorted, each once.
  static std::vector<std::string> albumsOf(const std::vector<const MediaRecord*>& records);
};

}  // namespace fotolode
