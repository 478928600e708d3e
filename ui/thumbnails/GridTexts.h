#pragma once

#include <initializer_list>
#include <string_view>

#include <QString>

#include "platform/SystemLog.h"

// What the photo grid says in its headers, captions, tooltips and to a screen reader, kept in one
// place as the window keeps its own texts (ui/WindowTexts.h), so the code and the tests share
// each text.
namespace fotolode::ui::grid_texts {

// The month headers and the tiles' marks, as the tooltips and a screen reader say them.
inline constexpr std::string_view kNoDate = "No Date";
inline constexpr std::string_view kMonthHeaderDescription = "Month heading";
inline constexpr std::string_view kMarkVideo = "Video";
inline constexpr std::string_view kMarkVideoOfLength = "Video, %@";
inline constexpr std::string_view kMarkLivePhoto = "Live Photo";
inline constexpr std::string_view kMarkFavourite = "Favourite";
inline constexpr std::string_view kMarkEdited = "Edited";
inline constexpr std::string_view kMarkRecentlyDeleted = "In Recently Deleted";
inline constexpr std::string_view kMarkHidden = "Hidden";
inline constexpr std::string_view kMarkOnlyInOlderBackups = "Only in Older Backups";
inline constexpr std::string_view kTipTaken = "Taken %@";
// Where nothing says when it was taken, only the date the backup keeps for its file.
inline constexpr std::string_view kTipDated = "Dated %@";
inline constexpr std::string_view kTipDimensions = "%ld × %ld";

inline QString toQt(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// A text with its "%ld" and "%@" filled in order.
inline QString formatted(std::string_view format, std::initializer_list<LogArgument> arguments) {
  return QString::fromStdString(SystemLog::format(format, arguments));
}

}  // namespace fotolode::ui::grid_texts
