// A filter or a search over a library of 100,000 items taken over eight years, as the grid's
// filter bar asks for them, against a floor measured in the same run (one pass over every item
// that only reads its name and kind, the least any filter must do):
//   (a) the core's matching alone (ItemQuery::matching) for each kind of query;
//   (b) the grid answering it on the main thread: the match, its month runs and headers, and the
//       new layout (ImageBrowserView::setQuery);
//   (c) the timeline itself, built once per backup shown: the order and every item's month.
// Goal: every answer within 100 ms.
//
//   bench_ui_grid_filter [ITEMS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>

#include "BackupFixture.h"
#include "RecordsDecoder.h"
#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "items/ItemQuery.h"
#include "items/ItemTimeline.h"
#include "platform/NotificationCenter.h"
#include "ui/thumbnails/ImageBrowserView.h"

namespace {

using namespace fotolode;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

template <typename Work>
double medianMilliseconds(Work work, int runs = 7) {
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    work();
    times.push_back(millisecondsSince(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

std::vector<MediaRecord> libraryOf(int count) {
  std::vector<MediaRecord> records;
  records.reserve(static_cast<std::size_t>(count));
  const char* zones[] = {"Europe/Berlin", "America/New_York", "Asia/Tokyo"};
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.%s", i, i % 10 == 0 ? "MOV" : "HEIC");
    // Forty minutes apart: 100,000 items span about eight years, 90-odd months.
    MediaRecord record = fixtures::libraryRecord(name, fixtures::utcDate(2016, 1, 1) + std::chrono::minutes(40 * i),
                                                 i % 10 == 0 ? MediaKind::Video : MediaKind::Photo);
    if (i % 3 != 0) record.timeZone = zones[i % 3];
    record.favorite = i % 17 == 0;
    record.hidden = i % 101 == 0;
    if (i % 7 == 0) record.albums = {"Holiday"};
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  NotificationCenter center;
  BackupModel backup("/backups/filter", std::make_unique<fixtures::RecordsDecoder>("/backups/filter", libraryOf(count)),
                     DecoderKind::iOS5, center);
  const auto& items = backup.imageItems();
  std::vector<const MediaRecord*> records;
  for (const auto& item : items) records.push_back(&item->record());

  std::size_t sink = 0;
  const double floor = medianMilliseconds([&] {
    for (const MediaRecord* record : records) {
      sink += record->name.size() + (record->kind == MediaKind::Video ? 1 : 0);
    }
  });
  ItemTimeline timeline;
  const double built = medianMilliseconds([&] { timeline = ItemTimeline(records); }, 3);
  std::printf("%d items; the floor, one pass reading every item's name and kind: %.2f ms\n", count, floor);
  std::printf("(c) the timeline (order and months) built once per backup: %.1f ms\n", built);

  struct Case {
    const char* name;
    ItemQuery query;
  };
  auto with = [](ItemQuery::Show show, std::string text, std::optional<std::string> album = std::nullopt) {
    ItemQuery query;
    query.show = show;
    query.text = std::move(text);
    query.album = std::move(album);
    return query;
  };
  const std::vector<Case> cases{
      {"Videos", with(ItemQuery::Show::Videos, "")},
      {"Favourites", with(ItemQuery::Show::Favourites, "")},
      {"the album Holiday", with(ItemQuery::Show::All, "", "Holiday")},
      {"search \"0042\"", with(ItemQuery::Show::All, "0042")},
      {"search \"2023-06\"", with(ItemQuery::Show::All, "2023-06")},
      {"search \"june\"", with(ItemQuery::Show::All, "june")},
      {"search \"june 2019 img\"", with(ItemQuery::Show::All, "june 2019 img")},
  };
  double worst = 0;
  std::printf("(a) matching alone, median of 7:\n");
  for (const Case& c : cases) {
    std::size_t kept = 0;
    const double ms = medianMilliseconds([&] { kept = c.query.matching(records, timeline).size(); });
    worst = std::max(worst, ms);
    std::printf("    %-24s %7.2f ms (%.1f x the floor), %zu kept\n", c.name, ms, ms / std::max(floor, 1e-3), kept);
  }
  ui::ImageBrowserView view;
  view.resize(1280, 800);
  view.show();
  view.setBackup(&backup);
  QApplication::processEvents();
  std::printf("(b) the grid answering on the main thread (match, headers, layout), median of 7:\n");
  for (const Case& c : cases) {
    std::size_t shown = 0;
    const double ms = medianMilliseconds([&] {
      view.setQuery(c.query);
      shown = view.shownItemIndexes().size();
      view.setQuery(ItemQuery{});
    });
    // Each run answers twice: the query, and back to every item.
    worst = std::max(worst, ms / 2);
    std::printf("    %-24s %7.2f ms per answer (%zu items shown)\n", c.name, ms / 2, shown);
  }
  std::printf("worst answer: %.1f ms (goal at most 100 ms)%s\n", worst, sink == 0 ? " " : "");
  return 0;
}
