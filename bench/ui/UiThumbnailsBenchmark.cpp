// The photo grid on a backup of 20,000 twelve-megapixel JPEGs (Manifest.db layout) taken over 27
// months, so that the grid shows a header for each, in a 1280 x 800 window at the window's first
// zoom (0.3):
//   (a) time to the first full screen of thumbnails, from prepareContent and from setBackup on
//       the loaded backup, beside `djpeg -scale 1/8` of the same photos divided by the cores;
//   (b) the main thread's longest stall while the backup loads, its thumbnails fill in, the times
//       read from the photos' own metadata re-order it, and the grid is scrolled from top to
//       bottom, from a 5 ms timer that records its own lateness;
//   (c) peak and sampled resident memory during (b), beside the thumbnail budget.
// Each measurement runs in a process of its own, so that its memory figures are its own. The
// generated backup is kept in the build folder, so a second run starts at once.
//
//   bench_ui_thumbnails [PHOTOS [ZOOM]]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QImageWriter>
#include <QScrollBar>
#include <QTimer>

#include "BackupFixture.h"
#include "ManifestDatabaseWriter.h"
#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "ui/thumbnails/ImageBrowserView.h"
#include "ui/thumbnails/ImageItemListModel.h"
#include "ui/thumbnails/Thumbnail.h"
#include "ui/thumbnails/ThumbnailDecoder.h"
#include "ui/thumbnails/ThumbnailProvider.h"

namespace {

using namespace fotolode;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kDistinctPhotos = 6;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 800;
const std::string kDomain = "CameraRollDomain";

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string relativePathOf(int index) {
  char name[64];
  std::snprintf(name, sizeof name, "Media/DCIM/%03dAPPLE/IMG_%05d.JPG", 100 + index / 1000, index);
  return name;
}

fs::path contentFileOf(const fs::path& backup, int index) {
  const std::string id = fixtures::contentDigest(kDomain, relativePathOf(index));
  return backup / id.substr(0, 2) / id;
}

// A photo-like 4032 x 3024 picture: broad gradients and shapes under fine grain, so that it
// compresses about as a real photo does (a few megabytes at quality 85), not like a flat test card.
QImage syntheticPhoto(int seed) {
  QImage image(4032, 3024, QImage::Format_RGB32);
  std::uint32_t state = 2463534242u + static_cast<std::uint32_t>(seed) * 7919u;
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int grain = static_cast<int>(state & 31) - 16;
      const int band = ((x / (97 + seed * 13)) + (y / (61 + seed * 7))) % 5 * 12;
      const int r = std::clamp(x * 200 / 4032 + band + grain + seed * 20, 0, 255);
      const int g = std::clamp(y * 180 / 3024 + grain + 30, 0, 255);
      const int b = std::clamp(255 - (x + y) * 200 / 7056 + band - grain, 0, 255);
      line[x] = qRgb(r, g, b);
    }
  }
  return image;
}

// Writes the backup once: a handful of distinct JPEGs, hard-linked into every content file.
fs::path ensureBackup(const fs::path& cache, int photos) {
  const fs::path backup = cache / ("backup-months-" + std::to_string(photos));
  const fs::path done = cache / ("complete-months-" + std::to_string(photos));
  if (fs::exists(done)) return backup;
  std::cout << "generating the benchmark backup of " << photos << " photos in " << backup << "\n" << std::flush;
  fs::remove_all(backup);
  fs::create_directories(cache / "sources");
  std::vector<fs::path> sources;
  for (int i = 0; i < kDistinctPhotos; ++i) {
    const fs::path source = cache / "sources" / ("photo-" + std::to_string(i) + ".jpg");
    if (!fs::exists(source)) {
      QImageWriter writer(QString::fromStdString(source.string()), "jpg");
      writer.setQuality(85);
      if (!writer.write(syntheticPhoto(i))) {
        std::cerr << "cannot write " << source << "\n";
        std::exit(1);
      }
    }
    sources.push_back(source);
  }
  fixtures::BackupFixture fixture(backup);
  fixture.info(fixtures::infoPlist("iPhone", "17.2", fixtures::utcDate(2024, 1, 5)));
  std::vector<fixtures::DatabaseRow> rows;
  rows.reserve(static_cast<std::size_t>(photos));
  for (int i = 0; i < photos; ++i) {
    fixtures::DatabaseRow row;
    row.domain = kDomain;
    row.relativePath = relativePathOf(i);
    row.size = fs::file_size(sources[static_cast<std::size_t>(i % kDistinctPhotos)]);
    // An hour apart: 20,000 photos span 27 months.
    row.lastModified = fixtures::utcDate(2021, 1, 1) + std::chrono::hours(i);
    rows.push_back(std::move(row));
  }
  fixtures::writeManifestDatabase(backup, rows);
  for (int i = 0; i < photos; ++i) {
    const fs::path content = contentFileOf(backup, i);
    fs::create_directories(content.parent_path());
    std::error_code error;
    fs::create_hard_link(sources[static_cast<std::size_t>(i % kDistinctPhotos)], content, error);
    if (error) {
      std::cerr << "cannot link " << content << ": " << error.message() << "\n";
      std::exit(1);
    }
  }
  std::ofstream(done) << "ok\n";
  return backup;
}

double threadCpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
  }
  return -1;
}

// Runs the event loop until `done` holds, looking every millisecond.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 120000) {
  if (done()) return true;
  QEventLoop loop;
  QTimer poll;
  poll.setTimerType(Qt::PreciseTimer);
  QElapsedTimer clock;
  clock.start();
  bool met = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) {
      met = true;
      loop.quit();
    } else if (clock.elapsed() > timeoutMs) {
      loop.quit();
    }
  });
  poll.start(1);
  loop.exec();
  return met;
}

std::vector<int> rowsOnScreen(const ui::ImageBrowserView& view) {
  std::vector<int> rows;
  const QRect screen = view.viewport()->rect();
  const int count = view.model()->rowCount();
  // Only the rows near the scroll position can meet the screen; start a little before it.
  const auto first = view.indexAt(QPoint(1, 1));
  for (int row = std::max(0, first.isValid() ? first.row() - 64 : 0); row < count; ++row) {
    const QRect cell = view.visualRect(view.model()->index(row, 0));
    if (cell.top() >= screen.bottom() && !rows.empty()) break;
    if (cell.intersects(screen)) rows.push_back(row);
  }
  return rows;
}

bool screenFilled(const ui::ImageBrowserView& view, const std::vector<int>& rows) {
  for (int row : rows) {
    // A month's header has no thumbnail.
    if (view.model()->index(row, 0).data(ui::ImageItemListModel::HeaderRole).toBool()) continue;
    const auto state = static_cast<ui::ThumbnailState>(
        view.model()->index(row, 0).data(ui::ImageItemListModel::ThumbnailStateRole).toInt());
    if (state == ui::ThumbnailState::Pending) return false;
  }
  return true;
}

void showWindow(ui::ImageBrowserView& view, float zoom) {
  view.resize(kWindowWidth, kWindowHeight);
  view.setZoomValue(zoom);
  view.show();
  QApplication::processEvents();
}

// From setBackup until every cell on screen has its thumbnail and the screen has been drawn.
double firstScreenMilliseconds(ui::ImageBrowserView& view, BackupModel& backup, Clock::time_point start,
                               std::vector<int>* shown = nullptr) {
  view.setBackup(&backup);
  const std::vector<int> rows = rowsOnScreen(view);
  if (!runUntil([&] { return screenFilled(view, rows); })) return -1;
  view.viewport()->repaint();
  if (shown) *shown = rows;
  return millisecondsSince(start);
}

double djpegMilliseconds(const fs::path& backup, const std::vector<int>& rows) {
  if (std::system("command -v djpeg >/dev/null 2>&1") != 0) return -1;
  const auto start = Clock::now();
  for (int row : rows) {
    const std::string command = "djpeg -scale 1/8 -outfile /dev/null '" + contentFileOf(backup, row).string() + "'";
    if (std::system(command.c_str()) != 0) return -1;
  }
  return millisecondsSince(start);
}

// One photo's decode on this thread, the work each worker does per cell.
double singleDecodeMilliseconds(const fs::path& file, int edge) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const QByteArray array = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  std::vector<double> runs;
  for (int run = 0; run < 7; ++run) {
    const auto start = Clock::now();
    if (ui::ThumbnailDecoder::decode(array, edge).isNull()) return -1;
    runs.push_back(millisecondsSince(start));
  }
  std::sort(runs.begin(), runs.end());
  return runs[runs.size() / 2];
}

int measureFirstScreen(const fs::path& folder, float zoom) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::unique_ptr<BackupModel> backup = BackupModel::create(folder);
  if (!backup) return 1;
  std::vector<int> shown;
  {
    ui::ImageBrowserView view;
    showWindow(view, zoom);
    const auto start = Clock::now();
    backup->prepareContent();
    if (!runUntil([&] { return backup->contentReady() && !backup->processing(); })) return 1;
    const double loaded = millisecondsSince(start);
    const double total = firstScreenMilliseconds(view, *backup, start, &shown);
    std::printf("(a) from prepareContent to the first screen: %.0f ms (catalogue of %zu photos loaded in %.0f ms)\n",
                total, backup->imageItems().size(), loaded);
  }
  std::vector<double> runs;
  std::vector<double> paints;
  for (int run = 0; run < 5; ++run) {
    // A new view each time: its thumbnail cache starts empty.
    ui::ImageBrowserView view;
    showWindow(view, zoom);
    runs.push_back(firstScreenMilliseconds(view, *backup, Clock::now(), &shown));
    for (int paint = 0; paint < 20; ++paint) {
      const auto start = Clock::now();
      view.viewport()->repaint();
      paints.push_back(millisecondsSince(start));
    }
  }
  std::sort(paints.begin(), paints.end());
  std::sort(runs.begin(), runs.end());
  std::printf(
      "(a) from setBackup on the loaded backup to the first screen: median %.0f ms, best %.0f, worst %.0f "
      "(5 runs; %zu cells on screen, %u cores)\n",
      runs[2], runs.front(), runs.back(), shown.size(), cores);
  std::printf("    drawing that full screen of thumbnails on the main thread: median %.1f ms, worst %.1f ms\n",
              paints[paints.size() / 2], paints.back());
  const double djpeg = djpegMilliseconds(folder, shown);
  if (djpeg < 0) {
    std::printf("    djpeg not available (Debian libjpeg-turbo-progs); no comparison\n");
  } else {
    std::printf(
        "    djpeg -scale 1/8 of the same %zu photos: %.0f ms one after another, %.0f ms divided by the "
        "%u cores\n",
        shown.size(), djpeg, djpeg / cores, cores);
  }
  {
    ui::ImageBrowserView view;
    showWindow(view, zoom);
    const int edge = view.thumbnailProvider().pixelEdge();
    std::printf("    one photo decoded to a %d-pixel thumbnail on one core: %.1f ms (median of 7)\n", edge,
                singleDecodeMilliseconds(contentFileOf(folder, 0), edge));
  }
  std::printf("    goal: at most 500 ms\n");
  return 0;
}

int measureScroll(const fs::path& folder, float zoom) {
  const long baseline = statusKilobytes("VmRSS");
  std::unique_ptr<BackupModel> backup = BackupModel::create(folder);
  if (!backup) return 1;
  ui::ImageBrowserView view;
  showWindow(view, zoom);
  const long windowShown = statusKilobytes("VmRSS");

  enum Phase { Loading, Filling, ReadingTimes, ScrollingDown, ScrollingUp, LastScreen, Done };
  const char* phaseNames[] = {
      "loading",      "filling the first screen", "re-ordering by the times read", "scrolling down",
      "scrolling up", "filling the last screen"};
  constexpr int kPhases = 6;
  std::atomic<bool> timesRead{false};
  std::atomic<double> readingMilliseconds{0};
  std::thread reader;
  Phase phase = Loading;
  double longest[kPhases] = {};
  long loadedKilobytes = 0;
  std::vector<long> samples;
  std::vector<long> cacheSamples;
  int steps = 0;
  std::vector<int> rows;

  // The stall meter: a 5 ms timer on the main thread; any lateness is time the loop was busy.
  QElapsedTimer clock;
  clock.start();
  qint64 last = clock.nsecsElapsed();
  QTimer meter;
  meter.setTimerType(Qt::PreciseTimer);
  QEventLoop loop;
  QTimer scroller;
  // How much of the longest stall the main thread itself ran, from its own CPU clock: the rest it
  // waited for a core (the decoders are as many as the cores).
  double lastCpu = threadCpuMilliseconds();
  double worstLate = -1;
  double worstCpu = 0;
  QObject::connect(&meter, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    const double late = static_cast<double>(now - last) / 1e6 - 5.0;
    const double cpu = threadCpuMilliseconds();
    last = now;
    if (phase < Done && late > worstLate) {
      worstLate = late;
      worstCpu = cpu - lastCpu;
    }
    lastCpu = cpu;
    if (phase < Done) longest[phase] = std::max(longest[phase], late);
    // What the window does on the finished notification, handed to the main thread.
    if (phase == Loading && backup->contentReady() && !backup->processing()) {
      loadedKilobytes = statusKilobytes("VmRSS");
      view.setBackup(backup.get());
      rows = rowsOnScreen(view);
      phase = Filling;
    } else if (phase == Filling && screenFilled(view, rows)) {
      // As the window does: the times of the photos' own metadata are read off the main thread,
      // and the grid re-orders when they are published.
      phase = ReadingTimes;
      reader = std::thread([&] {
        const auto began = Clock::now();
        backup->readCaptureTimes();
        readingMilliseconds = millisecondsSince(began);
        timesRead = true;
      });
    } else if (phase == ReadingTimes && timesRead) {
      view.refreshBackup();
      phase = ScrollingDown;
      scroller.start(16);
    } else if (phase == LastScreen && screenFilled(view, rowsOnScreen(view))) {
      phase = Done;
      loop.quit();
    }
  });
  // A quick drag of the scroll bar: half a screen every frame of 16 ms, top to bottom and back,
  // so that twice as many photos pass by as the backup holds.
  QObject::connect(&scroller, &QTimer::timeout, [&] {
    QScrollBar* bar = view.verticalScrollBar();
    const int step = view.viewport()->height() / 2;
    bar->setValue(phase == ScrollingDown ? std::min(bar->maximum(), bar->value() + step)
                                         : std::max(0, bar->value() - step));
    ++steps;
    if (steps % 200 == 0) {
      samples.push_back(statusKilobytes("VmRSS"));
      cacheSamples.push_back(static_cast<long>(view.thumbnailProvider().cachedBytes() / 1024));
    }
    if (phase == ScrollingDown && bar->value() >= bar->maximum()) {
      phase = ScrollingUp;
    } else if (phase == ScrollingUp && bar->value() == 0) {
      scroller.stop();
      phase = LastScreen;
    }
  });
  // The floor: how late the same timer runs while the loop has nothing else to do.
  double idleLateness = 0;
  {
    QEventLoop idle;
    QTimer idleMeter;
    idleMeter.setTimerType(Qt::PreciseTimer);
    qint64 before = clock.nsecsElapsed();
    QObject::connect(&idleMeter, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      idleLateness = std::max(idleLateness, static_cast<double>(now - before) / 1e6 - 5.0);
      before = now;
    });
    idleMeter.start(5);
    QTimer::singleShot(1000, &idle, &QEventLoop::quit);
    idle.exec();
  }
  last = clock.nsecsElapsed();
  meter.start(5);
  const auto start = Clock::now();
  backup->prepareContent();
  QTimer::singleShot(600000, &loop, &QEventLoop::quit);
  loop.exec();
  if (reader.joinable()) reader.join();
  const double seconds = millisecondsSince(start) / 1000;
  if (phase != Done) {
    std::printf("(b) did not finish (stopped while %s)\n", phaseNames[phase]);
    return 1;
  }

  std::printf(
      "(b) longest main-thread stall: %.1f ms (goal at most 50 ms; the meter's own lateness while idle, the floor: "
      "%.1f ms) over %.1f s; by phase:",
      *std::max_element(longest, longest + kPhases), idleLateness, seconds);
  for (int i = 0; i < kPhases; ++i) {
    std::printf(" %s %.1f ms%s", phaseNames[i], longest[i], i < kPhases - 1 ? "," : "\n");
  }
  std::printf(
      "    of that longest stall the main thread itself ran %.1f ms (the rest it waited for a core); reading the "
      "photos' own times took %.0f ms off it\n",
      worstCpu, readingMilliseconds.load());
  std::printf(
      "    scrolled down and up again in %d frames over %zu photos under %zu month headers (%d pixels each way)\n",
      steps, backup->imageItems().size(), view.gridLayout().sectionCount(), view.verticalScrollBar()->maximum());
  std::printf(
      "(c) resident memory: %ld MB before the window, %ld MB with it, %ld MB once the catalogue is loaded; "
      "peak %ld MB\n",
      baseline / 1024, windowShown / 1024, loadedKilobytes / 1024, statusKilobytes("VmHWM") / 1024);
  std::printf("    while scrolling, every 200 frames, resident / thumbnail cache / the rest (MB):");
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::printf(" %ld/%ld/%ld", samples[i] / 1024, cacheSamples[i] / 1024, (samples[i] - cacheSamples[i]) / 1024);
  }
  std::printf("\n    thumbnail cache: %lld MB held of a %lld MB budget\n",
              static_cast<long long>(view.thumbnailProvider().cachedBytes() / (1024 * 1024)),
              static_cast<long long>(view.thumbnailProvider().budgetBytes() / (1024 * 1024)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc >= 5 && std::string(argv[1]) == "--measure") {
    QApplication application(argc, argv);
    const std::string what = argv[2];
    const fs::path folder = argv[3];
    const float zoom = std::strtof(argv[4], nullptr);
    return what == "first-screen" ? measureFirstScreen(folder, zoom) : measureScroll(folder, zoom);
  }
  const int photos = argc > 1 ? std::atoi(argv[1]) : 20000;
  const std::string zoom = argc > 2 ? argv[2] : "0.3";
  const fs::path backup = ensureBackup(FOTOLODE_BENCH_CACHE_DIR, photos);
  std::printf(
      "backup: %d photos of 4032 x 3024 (%d distinct JPEGs, %.1f MB each on average), window %d x %d, "
      "zoom %s\n",
      photos, kDistinctPhotos,
      static_cast<double>(fs::file_size(contentFileOf(backup, 0)) + fs::file_size(contentFileOf(backup, 1))) / 2 /
          (1024 * 1024),
      kWindowWidth, kWindowHeight, zoom.c_str());
  std::fflush(stdout);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  int failures = 0;
  for (const char* what : {"first-screen", "scroll"}) {
    const std::string command = "'" + self + "' --measure " + what + " '" + backup.string() + "' " + zoom;
    failures += std::system(command.c_str()) != 0 ? 1 : 0;
  }
  return failures == 0 ? 0 : 1;
}
