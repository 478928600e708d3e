// The viewer stepping through 100 HEIC photos of 4032 x 3024 (each its own file in the backup
// folder, read through the viewer's decoder as a backup's file is), in a 1280 x 800 window:
//   the main thread's longest stall, from a 5 ms timer that records its own lateness, while the
//   Right key is pressed 30 times a second (a key held down) and while each photo is stepped past
//   as soon as it shows; beside the same timer's lateness with the window idle (the floor, measured
//   in the same run), and the time one decode takes on a worker.
//
//   bench_viewer_stepping [PHOTOS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include "BackupFixture.h"
#include "SampleImages.h"
#include "formats/MediaList.h"
#include "items/ImageItem.h"
#include "items/PhotoSource.h"
#include "ui/thumbnails/DecodeBudgets.h"
#include "ui/viewer/PhotoViewer.h"
#include "ui/viewer/ViewerDecoder.h"

namespace {

using namespace fotolode;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDistinctPhotos = 6;
constexpr int kWidth = 4032;
constexpr int kHeight = 3024;

class ListSource final : public PhotoSource {
 public:
  explicit ListSource(const MediaList& list) : list_(list) {}
  MediaContent open(const MediaRecord& record) const override { return list_.open(record); }

 private:
  const MediaList& list_;
};

std::string nameOf(int index) {
  char name[64];
  std::snprintf(name, sizeof name, "photos/IMG_%04d.HEIC", index);
  return name;
}

// The photos once: a few distinct HEICs, hard-linked under every name.
bool ensurePhotos(const fs::path& folder, int photos) {
  const fs::path done = folder / ("complete-" + std::to_string(photos));
  if (fs::exists(done)) return true;
  fs::remove_all(folder);
  fs::create_directories(folder / "photos");
  std::vector<fs::path> sources;
  for (int i = 0; i < kDistinctPhotos; ++i) {
    std::optional<Bytes> heic = fixtures::sampleHeic(kWidth, kHeight, static_cast<std::uint32_t>(i + 1));
    if (!heic) return false;
    const fs::path source = folder / ("source-" + std::to_string(i) + ".heic");
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(heic->data()), static_cast<std::streamsize>(heic->size()));
    sources.push_back(source);
  }
  for (int i = 0; i < photos; ++i)
    fs::create_hard_link(sources[static_cast<std::size_t>(i % kDistinctPhotos)], folder / nameOf(i));
  std::ofstream{done};
  return true;
}

struct Stalls {
  double longest = 0;
  double seconds = 0;
  int shown = 0;
};

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  const int photos = argc > 1 ? std::max(2, std::atoi(argv[1])) : 100;
  const fs::path folder = fs::path(FOTOLODE_BENCH_CACHE_DIR) / ("backup-" + std::to_string(photos));
  std::printf("writing %d distinct HEICs of %d x %d (once; kept in %s)\n", kDistinctPhotos, kWidth, kHeight,
              folder.c_str());
  std::fflush(stdout);
  if (!ensurePhotos(folder, photos)) {
    std::printf("no HEVC encoder: libheif cannot write the HEIC photos this benchmark steps through\n");
    return 1;
  }

  std::vector<MediaRecord> records;
  for (int i = 0; i < photos; ++i) {
    MediaRecord record;
    record.uniquePath = folder.string() + "/" + nameOf(i);
    record.name = fs::path(nameOf(i)).filename().string();
    record.size = fs::file_size(folder / nameOf(i));
    record.access = BackupFileBytes{nameOf(i), std::nullopt, false};
    records.push_back(std::move(record));
  }
  MediaList list(folder, std::move(records));
  ListSource source(list);
  std::vector<std::unique_ptr<ImageItem>> items;
  std::vector<const ImageItem*> pointers;
  for (const MediaRecord& record : list.records()) {
    items.push_back(std::make_unique<ImageItem>(record, source));
    pointers.push_back(items.back().get());
  }

  ui::PhotoViewer viewer;
  viewer.resize(1280, 800);
  viewer.setItems(pointers, folder);
  viewer.setSequence([photos] {
    std::vector<std::size_t> order(static_cast<std::size_t>(photos));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    return order;
  });
  viewer.show();
  QCoreApplication::processEvents();

  // One decode at the viewer's size on a worker, as the viewer's own decodes run.
  ui::DecodeBudgets budgets;
  const int edge = std::max(1024, std::max(viewer.screen()->size().width(), viewer.screen()->size().height()));
  double decodeMilliseconds = 0;
  {
    std::vector<double> times;
    for (int i = 0; i < kDistinctPhotos; ++i) {
      const auto start = Clock::now();
      QImage image;
      std::thread worker([&] {
        image = ui::ViewerDecoder::decode(*pointers[static_cast<std::size_t>(i)], edge, folder, budgets).image;
      });
      worker.join();
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (image.isNull()) {
        std::printf("the photos do not decode\n");
        return 1;
      }
    }
    std::sort(times.begin(), times.end());
    decodeMilliseconds = times[times.size() / 2];
  }

  // The stall meter: any lateness of a 5 ms timer is time the main thread was busy.
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.nsecsElapsed();
  double longest = 0;
  QTimer meter;
  meter.setTimerType(Qt::PreciseTimer);
  QObject::connect(&meter, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, static_cast<double>(now - last) / 1e6 - 5.0);
    last = now;
  });
  auto pressRight = [&] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(&viewer, &press);
  };
  auto measure = [&](const std::function<void(QEventLoop&, int&)>& drive) {
    Stalls stalls;
    QEventLoop loop;
    last = clock.nsecsElapsed();
    longest = 0;
    meter.start(5);
    const auto start = Clock::now();
    drive(loop, stalls.shown);
    QTimer::singleShot(600000, &loop, &QEventLoop::quit);
    loop.exec();
    meter.stop();
    stalls.longest = longest;
    stalls.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return stalls;
  };

  // The floor: the same timer with the window shown and nothing to do, for two seconds.
  const Stalls idle = measure([](QEventLoop& loop, int&) { QTimer::singleShot(2000, &loop, &QEventLoop::quit); });

  // A key held down: Right 30 times a second, however far the decodes have come.
  const std::size_t lastIndex = static_cast<std::size_t>(photos - 1);
  QTimer keys;
  std::vector<QMetaObject::Connection> links;
  const Stalls held = measure([&](QEventLoop& loop, int& shown) {
    viewer.open(0);
    links.push_back(QObject::connect(&viewer, &ui::PhotoViewer::itemShown, [&, lastIndex](std::size_t index) {
      ++shown;
      if (index == lastIndex) loop.quit();
    }));
    links.push_back(QObject::connect(&keys, &QTimer::timeout, pressRight));
    keys.start(33);
  });
  keys.stop();
  for (auto& link : links) QObject::disconnect(link);
  links.clear();

  // Each photo stepped past as soon as it shows: every one of them is decoded and drawn.
  const Stalls stepped = measure([&](QEventLoop& loop, int& shown) {
    viewer.open(0);
    links.push_back(QObject::connect(&viewer, &ui::PhotoViewer::itemShown, [&, lastIndex](std::size_t index) {
      ++shown;
      if (index == lastIndex) loop.quit();
      else QTimer::singleShot(0, &viewer, pressRight);
    }));
  });
  for (auto& link : links) QObject::disconnect(link);

  std::printf("%d HEIC photos of %d x %d, decoded to fit %d pixels; one decode on a worker: %.0f ms (median)\n", photos,
              kWidth, kHeight, edge, decodeMilliseconds);
  std::printf("floor, the window idle: longest lateness of the 5 ms timer %.1f ms over %.1f s\n", idle.longest,
              idle.seconds);
  std::printf(
      "Right held (30 presses a second): longest main-thread stall %.1f ms (goal at most 50 ms) over %.1f s, "
      "%d photos shown\n",
      held.longest, held.seconds, held.shown);
  std::printf(
      "each photo stepped past once shown: longest main-thread stall %.1f ms (goal at most 50 ms) over %.1f s, "
      "%d photos shown, %.1f photos a second\n",
      stepped.longest, stepped.seconds, stepped.shown, stepped.shown / stepped.seconds);
  return held.longest <= 50 && stepped.longest <= 50 ? 0 : 2;
}
