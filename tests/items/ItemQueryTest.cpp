/*
 * Checks which records of a small fixed library a query keeps, and in what order. Each matching
 * test takes pointers to the records in record order, builds a timeline over them, and turns the
 * indices the query returns back into file names. A table covers kinds, albums and search words;
 * separate tests cover another language's month names, flags for items held only in older backups,
 * and the list of albums. The order in which the library is filled matters, because those flags go
 * by record index.
 */
#include <gtest/gtest.h>

#include "BackupFixture.h"
#include "RecordsDecoder.h"
#include "items/ItemQuery.h"

namespace fotolode {
namespace {

using fixtures::libraryRecord;
using fixtures::utcDate;
using Show = ItemQuery::Show;

// A small library: photos and videos over three months, with every flag, two albums and an item
// whose name a person knows differs from the one in the backup.
std::vector<MediaRecord> library() {
  std::vector<MediaRecord> records;
  // The returned reference points into the growing vector and may dangle after the next push_back,
  // so each record is finished before another is added.
  auto add = [&](std::string name, TimePoint taken, MediaKind kind = MediaKind::Photo) -> MediaRecord& {
    records.push_back(libraryRecord(std::move(name), taken, kind));
    return records.back();
  };
  add("IMG_0041.JPG", utcDate(2023, 5, 30)).albums = {"Holiday"};
  add("IMG_0042.JPG", utcDate(2023, 6, 2)).favorite = true;
  MediaRecord& video = add("IMG_0043.MOV", utcDate(2023, 6, 15), MediaKind::Video);
  video.albums = {"Holiday", "Garden"};
  add("IMG_0044.HEIC", utcDate(2023, 6, 20)).hidden = true;
  // Added fifth but taken a year before the others, so it comes first in every result that holds
  // it; this tells timeline order from record order. It is also a June photo, so a bare "June"
  // spans two years.
  add("IMG_1042.PNG", utcDate(2022, 6, 1)).recentlyDeleted = true;
  MediaRecord& renamed = add("FBC1A2.JPG", utcDate(2023, 7, 4));
  renamed.originalFileName = "Beach.jpg";
  // Has no date: it comes last in the timeline, and no year or month search finds it.
  records.push_back(libraryRecord("UNDATED.JPG"));
  return records;
}

struct QueryCase {
  const char* name;
  ItemQuery query;
  // File names kept, in timeline order.
  std::vector<std::string> kept;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name when a test fails,
// so it must stay in the namespace of QueryCase.
void PrintTo(const QueryCase& c, std::ostream* out) {
  *out << c.name;
}

ItemQuery show(Show which) {
  ItemQuery query;
  query.show = which;
  return query;
}

ItemQuery album(std::string name) {
  ItemQuery query;
  query.album = std::move(name);
  return query;
}

ItemQuery search(std::string text, Show which = Show::All) {
  ItemQuery query;
  query.show = which;
  query.text = std::move(text);
  return query;
}

class AnItemQuery : public ::testing::TestWithParam<QueryCase> {};

TEST_P(AnItemQuery, KeepsTheMatchingItemsInTimelineOrder) {
  const std::vector<MediaRecord> records = library();
  std::vector<const MediaRecord*> pointers;
  for (const MediaRecord& record : records) pointers.push_back(&record);
  const ItemTimeline timeline(pointers);
  std::vector<std::string> kept;
  // The indices count into the pointers, which run parallel to the records, so the same index
  // gives the record's name.
  for (std::size_t index : GetParam().query.matching(pointers, timeline)) kept.push_back(records[index].name);
  EXPECT_EQ(kept, GetParam().kept);
}

const std::vector<std::string> kEverything{"IMG_1042.PNG",  "IMG_0041.JPG", "IMG_0042.JPG", "IMG_0043.MOV",
                                           "IMG_0044.HEIC", "FBC1A2.JPG",   "UNDATED.JPG"};

// Some rows are as telling for what they leave out. "0042" must not find IMG_1042.PNG, and "june
// 2023" drops that file because its June is in 2022. Album names are compared with their letter
// case, so "holiday" finds nothing, while search text ignores case. Text of spaces alone holds no
// word and so filters nothing. The row names become part of the test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, AnItemQuery,
    ::testing::Values(
        QueryCase{"All", ItemQuery{}, kEverything},
        QueryCase{"Photos",
                  show(Show::Photos),
                  {"IMG_1042.PNG", "IMG_0041.JPG", "IMG_0042.JPG", "IMG_0044.HEIC", "FBC1A2.JPG", "UNDATED.JPG"}},
        QueryCase{"Videos", show(Show::Videos), {"IMG_0043.MOV"}},
        QueryCase{"Favourites", show(Show::Favourites), {"IMG_0042.JPG"}},
        QueryCase{"RecentlyDeleted", show(Show::RecentlyDeleted), {"IMG_1042.PNG"}},
        QueryCase{"Hidden", show(Show::Hidden), {"IMG_0044.HEIC"}},
        QueryCase{"AnAlbum", album("Holiday"), {"IMG_0041.JPG", "IMG_0043.MOV"}},
        QueryCase{"AnAlbumNobodyHas", album("holiday"), {}}, QueryCase{"PartOfAName", search("0042"), {"IMG_0042.JPG"}},
        QueryCase{
            "AnyLetterCase", search("img_004"), {"IMG_0041.JPG", "IMG_0042.JPG", "IMG_0043.MOV", "IMG_0044.HEIC"}},
        QueryCase{"TheNameAPersonKnows", search("beach"), {"FBC1A2.JPG"}},
        QueryCase{"AYearAndAMonth", search("2023-06"), {"IMG_0042.JPG", "IMG_0043.MOV", "IMG_0044.HEIC"}},
        QueryCase{"AMonthWithASlash", search("2023/5"), {"IMG_0041.JPG"}},
        QueryCase{"AYear", search("2022"), {"IMG_1042.PNG"}},
        // June of every year; an undated item has no month.
        QueryCase{"AMonthsName", search("June"), {"IMG_1042.PNG", "IMG_0042.JPG", "IMG_0043.MOV", "IMG_0044.HEIC"}},
        QueryCase{"TheStartOfAMonthsName", search("jul"), {"FBC1A2.JPG"}},
        QueryCase{"EveryWordMustMatch", search("june 2023"), {"IMG_0042.JPG", "IMG_0043.MOV", "IMG_0044.HEIC"}},
        QueryCase{"WordsAndAKind", search("june", Show::Videos), {"IMG_0043.MOV"}},
        QueryCase{"AMonthPastTwelveIsAName", search("2023-13"), {}}, QueryCase{"NothingMatches", search("zebra"), {}},
        QueryCase{"OnlySpaces", search("   "), kEverything}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(AnItemQueryMonthNames, MatchTheNamesOfTheLanguageGiven) {
  const std::vector<MediaRecord> records = library();
  std::vector<const MediaRecord*> pointers;
  for (const MediaRecord& record : records) pointers.push_back(&record);
  const ItemTimeline timeline(pointers);
  ItemQuery::MonthNames german = ItemQuery::englishMonthNames();
  // Months count from zero, so 6 is July. The name joins the English ones in this copy, and "juli"
  // then finds FBC1A2.JPG, taken on 4 July.
  german[6].push_back("juli");
  EXPECT_EQ(search("juli").matching(pointers, timeline, german).size(), 1u);
  // English alone knows no "juli": the word is then only a part of a name.
  EXPECT_TRUE(search("juli").matching(pointers, timeline).empty());
}

// In a device's library, by record index: IMG_0043.MOV and IMG_1042.PNG only in older backups;
// the flags stop before UNDATED.JPG, which the newest backup holds.
TEST(AnItemQueryOfOlderBackups, KeepsOnlyTheItemsNoNewerBackupHoldsWithTheOtherCriteria) {
  const std::vector<MediaRecord> records = library();
  std::vector<const MediaRecord*> pointers;
  for (const MediaRecord& record : records) pointers.push_back(&record);
  const ItemTimeline timeline(pointers);
  const std::vector<bool> olderOnly{false, false, true, false, true, false};
  // The English month names are passed only to reach the flags, the parameter after them.
  auto names = [&](const ItemQuery& query) {
    std::vector<std::string> kept;
    for (std::size_t index : query.matching(pointers, timeline, ItemQuery::englishMonthNames(), olderOnly)) {
      kept.push_back(records[index].name);
    }
    return kept;
  };
  ItemQuery older;
  older.onlyInOlderBackups = true;
  EXPECT_FALSE(older.passesAll());
  // Flags 2 and 4 are set, yet record 4 comes first: the flags go by record index, the result by
  // timeline.
  EXPECT_EQ(names(older), (std::vector<std::string>{"IMG_1042.PNG", "IMG_0043.MOV"}));
  older.show = Show::Videos;
  // IMG_1042.PNG is flagged as well but is a photo, so both criteria must hold.
  EXPECT_EQ(names(older), (std::vector<std::string>{"IMG_0043.MOV"}));
  // Without it the flags change nothing.
  EXPECT_EQ(names(search("undated")), (std::vector<std::string>{"UNDATED.JPG"}));
  // Asked of a list without flags (a single backup's), nothing is only in older backups.
  older.show = Show::All;
  EXPECT_TRUE(older.matching(pointers, timeline).empty());
}

// "Holiday" is on two records and "Garden" on one, yet each is listed once, in alphabetical order
// and not in the order met.
TEST(AnItemQueryAlbums, AreTheRecordsAlbumsSortedOnce) {
  const std::vector<MediaRecord> records = library();
  std::vector<const MediaRecord*> pointers;
  for (const MediaRecord& record : records) pointers.push_back(&record);
  EXPECT_EQ(ItemQuery::albumsOf(pointers), (std::vector<std::string>{"Garden", "Holiday"}));
  EXPECT_TRUE(ItemQuery::albumsOf({}).empty());
}

}  // namespace
}  // namespace fotolode
