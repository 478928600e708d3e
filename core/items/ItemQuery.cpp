/*
 * Picks the records a grid shows by passing each index of a timeline's order through a chain of
 * filters. The search text is first cut into lower-case words, and each word is read once as a
 * possible date, so the loop over the records only compares. A word passes on either name or on
 * the item's month, and all words must pass. The kept indexes stay in the timeline's order.
 */
#include "items/ItemQuery.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <string_view>

namespace fotolode {

namespace {

// Folds ASCII only, whatever the locale: the bytes of other UTF-8 characters pass through
// unchanged.
char lowered(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string loweredText(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(), lowered);
  return result;
}

// Only the haystack is folded here, so the needle must already be lower case, as the words from
// wordsOf are.
bool containsFolded(std::string_view haystack, std::string_view needle) {
  if (needle.size() > haystack.size()) return false;
  auto found = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(),
                           [](char a, char b) { return lowered(a) == b; });
  return found != haystack.end();
}

std::optional<int> numberOf(std::string_view digits) {
  // Four digits at most, so the value cannot overflow.
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops quietly at the first character that is no digit: without the check of the
  // end, "12a" would read as 12.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// What one word of a search asks of an item's date: a year, a month of a year, or months by name.
struct DateWord {
  std::optional<int> year;
  std::optional<int> month;
  // Bit m - 1 for each month m whose name the word begins.
  unsigned namedMonths = 0;

  bool matches(const CalendarMonth* when) const {
    if (!when) return false;
    // A month's name matches in any year: June has month 6, so bit 5 is tested.
    if (namedMonths != 0) return (namedMonths >> (when->month - 1)) & 1u;
    if (!year) return false;
    return when->year == *year && (!month || when->month == *month);
  }
};

DateWord dateWordOf(const std::string& word, const ItemQuery::MonthNames& names) {
  DateWord date;
  const auto separator = word.find_first_of("-/.");
  if (separator == std::string::npos) {
    // Four digits are a year and still a piece of a name: "0042" reads as year 42, yet finds
    // IMG_0042 through the name test in matching.
    if (word.size() == 4 && numberOf(word)) date.year = numberOf(word);
  } else if (separator == 4) {
    auto year = numberOf(std::string_view(word).substr(0, 4));
    auto month = numberOf(std::string_view(word).substr(5));
    // The length limit allows "2023-6" and "2023-06" but refuses "2023-006", whose last part
    // numberOf would take as 6.
    if (year && month && *month >= 1 && *month <= 12 && word.size() <= 7) {
      date.year = year;
      date.month = month;
    }
  }
  // Three letters at least, so that "a" finds names with an "a" rather than April and August.
  if (word.size() >= 3 && !date.year) {
    for (std::size_t month = 0; month < names.size(); ++month) {
      for (const std::string& name : names[month]) {
        // One word may begin several months' names, as lists of more than one language allow, so
        // bits are added rather than replaced. "jun" sets bit 5 alone among the English names.
        if (name.size() >= word.size() && name.compare(0, word.size(), word) == 0) date.namedMonths |= 1u << month;
      }
    }
  }
  return date;
}

// Runs of separators give no empty words, and a text of nothing else gives no words at all: "June,
// 2023" becomes "june" and "2023".
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == ',') {
      if (!word.empty()) words.push_back(loweredText(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(loweredText(word));
  return words;
}

bool showPasses(ItemQuery::Show show, const MediaRecord& record) {
  switch (show) {
    case ItemQuery::Show::All:
      return true;
    case ItemQuery::Show::Photos:
      return record.kind == MediaKind::Photo;
    case ItemQuery::Show::Videos:
      return record.kind == MediaKind::Video;
    case ItemQuery::Show::Favourites:
      return record.favorite;
    case ItemQuery::Show::RecentlyDeleted:
      return record.recentlyDeleted;
    case ItemQuery::Show::Hidden:
      return record.hidden;
  }
  return false;
}

}  // namespace

const ItemQuery::MonthNames& ItemQuery::englishMonthNames() {
  static const MonthNames names{{{"january"},
                                 {"february"},
                                 {"march"},
                                 {"april"},
                                 {"may"},
                                 {"june"},
                                 {"july"},
                                 {"august"},
                                 {"september"},
                                 {"october"},
                                 {"november"},
                                 {"december"}}};
  return names;
}

std::vector<std::size_t> ItemQuery::matching(const std::vector<const MediaRecord*>& records,
                                             const ItemTimeline& timeline, const MonthNames& monthNames,
                                             const std::vector<bool>& olderOnly) const {
  struct Word {
    std::string text;
    DateWord date;
  };
  std::vector<Word> words;
  for (std::string& word : wordsOf(text)) {
    // The date must be read before the next line moves the text out of the word.
    DateWord date = dateWordOf(word, monthNames);
    words.push_back({std::move(word), date});
  }
  const auto& months = timeline.months();
  std::vector<std::size_t> kept;
  kept.reserve(timeline.order().size());
  for (std::size_t index : timeline.order()) {
    // The timeline's indexes are checked against this list, and null records are skipped.
    if (index >= records.size() || !records[index]) continue;
    const MediaRecord& record = *records[index];
    if (!showPasses(show, record)) continue;
    // With the default empty list, this flag drops every item.
    if (onlyInOlderBackups && (index >= olderOnly.size() || !olderOnly[index])) continue;
    if (album && std::find(record.albums.begin(), record.albums.end(), *album) == record.albums.end()) continue;
    const CalendarMonth* month = index < months.size() && months[index] ? &*months[index] : nullptr;
    // With no words this is true. For "june 2023" an item of June 2023 passes by its month on both
    // words, while one of June 2022 fails on "2023" unless a name contains it.
    const bool all = std::all_of(words.begin(), words.end(), [&](const Word& word) {
      return containsFolded(record.name, word.text) ||
             (record.originalFileName && containsFolded(*record.originalFileName, word.text)) ||
             word.date.matches(month);
    });
    if (all) kept.push_back(index);
  }
  return kept;
}

std::vector<std::string> ItemQuery::albumsOf(const std::vector<const MediaRecord*>& records) {
  // The set drops duplicates and sorts by byte value, so "Zoo" comes before "album".
  std::set<std::string> names;
  for (const MediaRecord* record : records) {
    if (record) names.insert(record->albums.begin(), record->albums.end());
  }
  return {names.begin(), names.end()};
}

}  // namespace fotolode
