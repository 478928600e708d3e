#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include "platform/SystemLog.h"
#include "platform/TranslatableText.h"

// What the photo grid says in its headers, captions, tooltips and to a screen reader, kept in one
// place as the window keeps its own texts (ui/WindowTexts.h), so the code and the tests share
// each text, and marked, as those are, for the translators' template.
namespace fotolode::ui::grid_texts {

// The month headers and the tiles' marks, as the tooltips and a screen reader say them.
inline constexpr std::string_view kNoDate = QT_TRANSLATE_NOOP("Fotolode", "No Date");
inline constexpr std::string_view kMonthHeaderDescription = QT_TRANSLATE_NOOP("Fotolode", "Month heading");
inline constexpr std::string_view kMarkVideo = QT_TRANSLATE_NOOP("Fotolode", "Video");
inline constexpr std::string_view kMarkVideoOfLength = QT_TRANSLATE_NOOP("Fotolode", "Video, %@");
inline constexpr std::string_view kMarkLivePhoto = QT_TRANSLATE_NOOP("Fotolode", "Live Photo");
inline constexpr std::string_view kMarkFavourite = QT_TRANSLATE_NOOP("Fotolode", "Favourite");
inline constexpr std::string_view kMarkEdited = QT_TRANSLATE_NOOP("Fotolode", "Edited");
inline constexpr std::string_view kMarkRecentlyDeleted = QT_TRANSLATE_NOOP("Fotolode", "In Recently Deleted");
inline constexpr std::string_view kMarkHidden = QT_TRANSLATE_NOOP("Fotolode", "Hidden");
inline constexpr std::string_view kMarkOnlyInOlderBackups = QT_TRANSLATE_NOOP("Fotolode", "Only in Older Backups");
inline constexpr std::string_view kTipTaken = QT_TRANSLATE_NOOP("Fotolode", "Taken %@");
// Where nothing says when it was taken, only the date the backup keeps for its file.
inline constexpr std::string_view kTipDated = QT_TRANSLATE_NOOP("Fotolode", "Dated %@");
inline constexpr std::string_view kTipDimensions = QT_TRANSLATE_NOOP("Fotolode", "%ld × %ld");

// The text in the person's language, where a translation is installed; as written otherwise.
inline QString toQt(std::string_view value) {
  const QByteArray source(value.data(), static_cast<qsizetype>(value.size()));
  return QCoreApplication::translate("Fotolode", source.constData());
}

// A text the core made, translated, its arguments filled in order as formatted() fills them.
inline QString translated(const TranslatableText& text) {
  const std::string pattern = toQt(text.format()).toStdString();
  std::vector<TranslatableText::Argument> arguments;
  for (const TranslatableText::Argument& argument : text.arguments()) {
    if (argument.text()) arguments.emplace_back(translated(*argument.text()).toStdString());
    else arguments.push_back(argument);
  }
  return QString::fromStdString(TranslatableText(pattern, std::move(arguments)).english());
}

// A text, translated, with its "%ld" and "%@" filled in order.
inline QString formatted(std::string_view format, std::initializer_list<LogArgument> arguments) {
  return QString::fromStdString(SystemLog::format(toQt(format).toStdString(), arguments));
}

}  // namespace fotolode::ui::grid_texts
