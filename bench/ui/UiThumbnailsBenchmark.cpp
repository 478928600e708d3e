// The photo grid on a backup of 20,000 twelve-megapixel JPEGs (Manifest.db layout) taken over 27
// months, so that the grid shows a header for each, in a 1280 x 800 window at the window's first
// zoom (0.3):
//   (a) time to the first full screen of thumbnails, from prepareContent and from setBackup on
//       the loaded backup, beside `djpeg -scale 1/8` of the same photos divided by the cores;
//   (b) the main thread's longest stall while the backup loads, its thumbnails fill in, the times
//       read from the photos' own metadata re-order it, and the grid is scrolled from top to
//       bottom, from a 5 ms timer that records its own lateness;
//   (c) peak and sampled resident memory during (b), beside the thumbnail budget;
//   (d) the first screen of a backup opened a second time, its thumbnails on disk, beside reading
//       those files, and beside reading them and drawing them once into an image the size of the
//       window (the screen must be drawn too, which reading alone leaves out);
//   (e) video tiles of 1080p H.264 movies on the thumbnail pool, beside `ffmpeg -ss 0 -frames:v 1`
//       scaling each movie's first picture to the same size, as many at once as there are cores.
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
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include "BackupFixture.h"
#include "ManifestDatabaseWriter.h"
#include "catalogue/BackupModel.h"
#include "items/ImageItem.h"
#include "platform/ThumbnailCacheFile.h"
#include "platform/ThumbnailDiskCache.h"
#include "ui/thumbnails/ImageBrowserView.h"
#include "ui/thumbnails/ImageItemListModel.h"
#include "ui/thumbnails/Thumbnail.h"
#include "ui/thumbnails/ThumbnailDecoder.h"
#include "ui/thumbnails/ThumbnailDelegate.h"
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
  if (shown) {
    // The photos of the cells on screen, as indexes into the backup's items; a month's header is
    // no photo.
    const auto* model = static_cast<const ui::ImageItemListModel*>(view.model());
    shown->clear();
    for (int row : rows) {
      if (auto index = model->itemIndexOfRow(row)) shown->push_back(static_cast<int>(*index));
    }
  }
  return millisecondsSince(start);
}

// The content file of an item of the benchmark's backups, where its catalogue names it.
fs::path contentFileOfItem(const fs::path& backup, const ImageItem& item) {
  const auto* file = std::get_if<BackupFileBytes>(&item.record().access);
  if (!file || file->entry.size() < 2 || file->hashed) return {};
  // Manifest.db names the file with its folder ("3c/3c14…").
  if (file->entry.find('/') != std::string::npos) return backup / file->entry;
  return backup / file->entry.substr(0, 2) / file->entry;
}

std::vector<fs::path> contentFilesOf(const fs::path& folder, BackupModel& backup, const std::vector<int>& shown) {
  std::vector<fs::path> files;
  for (int index : shown)
    files.push_back(contentFileOfItem(folder, *backup.imageItems()[static_cast<std::size_t>(index)]));
  return files;
}

double djpegMilliseconds(const std::vector<fs::path>& files) {
  if (std::system("command -v djpeg >/dev/null 2>&1") != 0) return -1;
  const auto start = Clock::now();
  for (const fs::path& file : files) {
    const std::string command = "djpeg -scale 1/8 -outfile /dev/null '" + file.string() + "'";
    if (std::system(command.c_str()) != 0) return -1;
  }
  return millisecondsSince(start);
}

// Runs `command` once per file, as many at once as there are cores (xargs -P): the same
// parallelism the thumbnail pool has. "{}" in the command stands for the file.
double parallelMilliseconds(const std::vector<fs::path>& files, const std::string& command, unsigned cores) {
  const fs::path list = fs::path(FOTOLODE_BENCH_CACHE_DIR) / "parallel-files.txt";
  {
    std::ofstream out(list);
    for (const fs::path& file : files) out << file.string() << "\n";
  }
  const std::string line = "xargs -a '" + list.string() + "' -d '\\n' -P " + std::to_string(cores) + " -I{} " + command;
  const auto start = Clock::now();
  if (std::system(line.c_str()) != 0) return -1;
  return millisecondsSince(start);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? -1 : values[values.size() / 2];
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
  const std::vector<fs::path> shownFiles = contentFilesOf(folder, *backup, shown);
  const double djpeg = djpegMilliseconds(shownFiles);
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
  if (djpeg >= 0) {
    std::vector<double> parallel;
    for (int run = 0; run < 3; ++run) {
      parallel.push_back(parallelMilliseconds(shownFiles, "djpeg -scale 1/8 -outfile /dev/null {}", cores));
    }
    const double floor = median(parallel);
    std::printf("    djpeg -scale 1/8 of the same photos, %u at once (xargs -P): median %.0f ms of 3\n", cores, floor);
    std::printf("    ratio to the floor (djpeg divided by the cores): %.2f; to djpeg %u at once: %.2f (goal 1.5)\n",
                runs[2] / (djpeg / cores), cores, runs[2] / floor);
  }
  std::printf("    goal: at most 500 ms\n");
  return 0;
}

// (d) The first screen of a backup whose thumbnails a run before kept on disk, with the
// thumbnails in memory gone (a new window), beside reading the very files the screen needs.
int measureDiskCache(const fs::path& folder, float zoom, int profileRuns) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::unique_ptr<BackupModel> backup = BackupModel::create(folder);
  if (!backup) return 1;
  backup->imageItems();
  const fs::path cacheFolder = fs::path(FOTOLODE_BENCH_CACHE_DIR) / "disk-cache" / "Fotolode" / "thumbnails";
  fs::remove_all(cacheFolder.parent_path().parent_path());
  std::shared_ptr<ThumbnailDiskCache> disk = ThumbnailDiskCache::open(cacheFolder);
  if (!disk) return 1;
  // A new window's first screen over the disk cache, its thumbnails in memory gone.
  auto openedAgain = [&] {
    ui::ImageBrowserView view;
    showWindow(view, zoom);
    view.thumbnailProvider().setDiskCache(disk);
    const double milliseconds = firstScreenMilliseconds(view, *backup, Clock::now());
    view.thumbnailProvider().cancelAll();
    view.thumbnailProvider().waitForDone();
    return milliseconds;
  };
  std::vector<int> shown;
  // Where the screen draws each of those thumbnails, and the pixel format of the window.
  std::vector<QRect> squares;
  QImage::Format windowFormat = QImage::Format_ARGB32_Premultiplied;
  int edge = 0;
  {
    ui::ImageBrowserView view;
    showWindow(view, zoom);
    view.thumbnailProvider().setDiskCache(disk);
    const double first = firstScreenMilliseconds(view, *backup, Clock::now(), &shown);
    edge = view.thumbnailProvider().pixelEdge();
    for (int index : shown) {
      squares.push_back(
          ui::ThumbnailDelegate::imageRect(view.visualRect(view.modelIndexOfItem(static_cast<std::size_t>(index)))));
    }
    windowFormat = view.viewport()->grab().toImage().format();
    view.thumbnailProvider().waitForDone();
    std::printf("(d) first screen with an empty disk cache (decoding and writing): %.0f ms; %.1f MB on disk\n", first,
                static_cast<double>(disk->heldBytes()) / (1024 * 1024));
  }
  if (profileRuns > 0) {
    // Only the measured part, over and over, so that a profiler sees it rather than the set-up.
    std::vector<double> runs;
    for (int run = 0; run < profileRuns; ++run) runs.push_back(openedAgain());
    std::printf("(d) first screen from the disk cache, %d runs: median %.2f ms\n", profileRuns, median(runs));
    fs::remove_all(cacheFolder.parent_path().parent_path());
    return 0;
  }
  std::vector<fs::path> files;
  for (int index : shown) {
    const ImageItem& item = *backup->imageItems()[static_cast<std::size_t>(index)];
    const MediaRecord& record = item.record();
    if (!record.size || !record.date) return 1;
    files.push_back(disk->fileOf({backup->path().string(), record.uniquePath, *record.size, *record.date, edge}));
  }
  auto readThem = [&](unsigned threads) {
    const auto start = Clock::now();
    std::vector<std::thread> readers;
    std::atomic<std::size_t> next{0};
    for (unsigned t = 0; t < threads; ++t) {
      readers.emplace_back([&] {
        std::vector<char> buffer(1 << 20);
        for (std::size_t i = next++; i < files.size(); i = next++) {
          std::ifstream in(files[i], std::ios::binary);
          while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
          }
        }
      });
    }
    for (std::thread& reader : readers) reader.join();
    return millisecondsSince(start);
  };
  // The least a first screen can cost: the same files read, and their pixels drawn once where the
  // grid draws them, on a blank image the size of the window in the window's own pixel format.
  int drawn = 0;
  auto readAndDrawThem = [&] {
    const auto start = Clock::now();
    QImage window(kWindowWidth, kWindowHeight, windowFormat);
    window.fill(Qt::white);
    QPainter painter(&window);
    std::vector<char> buffer;
    drawn = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
      std::ifstream in(files[i], std::ios::binary | std::ios::ate);
      buffer.resize(static_cast<std::size_t>(std::max<std::streamoff>(0, in.tellg())));
      in.seekg(0);
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const ByteView bytes(reinterpret_cast<const std::byte*>(buffer.data()), buffer.size());
      const auto header = ThumbnailCacheFile::parseAny(bytes, buffer.size());
      if (!header) continue;
      const auto width = static_cast<int>(header->width);
      const auto height = static_cast<int>(header->height);
      const QImage tile(reinterpret_cast<const uchar*>(buffer.data() + header->pixelOffset), width, height, width * 4,
                        header->format == 2 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
      const QRect& square = squares[i];
      painter.drawImage(QPoint(square.x() + (square.width() - width) / 2, square.y() + (square.height() - height) / 2),
                        tile);
      ++drawn;
    }
    painter.end();
    return millisecondsSince(start);
  };
  std::vector<double> runs;
  std::vector<double> oneThread;
  std::vector<double> allThreads;
  std::vector<double> readAndDrawn;
  std::vector<double> taking;
  for (int run = 0; run < 7; ++run) {
    {
      // What the grid spends taking the backup (laying out its cells and asking for the tiles,
      // none of which it has) and a turn of its loop.
      ui::ImageBrowserView bare;
      showWindow(bare, zoom);
      const auto start = Clock::now();
      bare.setBackup(backup.get());
      QApplication::processEvents();
      taking.push_back(millisecondsSince(start));
      bare.thumbnailProvider().cancelAll();
      bare.thumbnailProvider().waitForDone();
    }
    runs.push_back(openedAgain());
    oneThread.push_back(readThem(1));
    allThreads.push_back(readThem(cores));
    readAndDrawn.push_back(readAndDrawThem());
  }
  const double ours = median(runs);
  std::printf(
      "(d) a backup opened again, its %zu thumbnails on disk: first screen median %.1f ms of 7 (best %.1f)\n"
      "    reading those %zu files: %.1f ms on one thread, %.1f ms on %u\n"
      "    ratio to reading them on one thread: %.2f; on %u: %.2f (goal 1.2)\n"
      "    beside: a grid without the disk cache taking the backup (laying it out, asking for its tiles) and a\n"
      "    turn of its event loop: %.1f ms\n",
      files.size(), ours, *std::min_element(runs.begin(), runs.end()), files.size(), median(oneThread),
      median(allThreads), cores, ours / median(oneThread), cores, ours / median(allThreads), median(taking));
  std::printf(
      "    reading those files and drawing them once into a blank %d x %d image (%d drawn): %.1f ms; ratio to that:\n"
      "    %.2f\n",
      kWindowWidth, kWindowHeight, drawn, median(readAndDrawn), ours / median(readAndDrawn));
  fs::remove_all(cacheFolder.parent_path().parent_path());
  return 0;
}

constexpr int kVideos = 60;
constexpr int kDistinctVideos = 6;

std::string videoPathOf(int index) {
  char name[64];
  std::snprintf(name, sizeof name, "Media/DCIM/100APPLE/IMG_%04d.MOV", index);
  return name;
}

// Movies of one second, 1920 x 1080 H.264 at 30 frames a second, of FFmpeg's moving test
// picture (detail and motion, unlike a flat card), hard-linked into a backup of `kVideos`.
fs::path ensureVideoBackup(const fs::path& cache) {
  const fs::path backup = cache / ("videos-" + std::to_string(kVideos));
  const fs::path done = cache / ("videos-complete-" + std::to_string(kVideos));
  if (fs::exists(done)) return backup;
  fs::remove_all(backup);
  fs::create_directories(cache / "video-sources");
  std::vector<fs::path> sources;
  for (int i = 0; i < kDistinctVideos; ++i) {
    const fs::path source = cache / "video-sources" / ("movie-" + std::to_string(i) + ".mov");
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=1,hue=h=" + std::to_string(i * 60) +
        " -c:v libx264 -preset fast -pix_fmt yuv420p -threads 1 '" + source.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    sources.push_back(source);
  }
  fixtures::BackupFixture fixture(backup);
  fixture.info(fixtures::infoPlist("iPhone", "17.2", fixtures::utcDate(2024, 1, 5)));
  std::vector<fixtures::DatabaseRow> rows;
  for (int i = 0; i < kVideos; ++i) {
    fixtures::DatabaseRow row;
    row.domain = kDomain;
    row.relativePath = videoPathOf(i);
    row.size = fs::file_size(sources[static_cast<std::size_t>(i % kDistinctVideos)]);
    row.lastModified = fixtures::utcDate(2023, 1, 1) + std::chrono::seconds(i);
    rows.push_back(std::move(row));
  }
  fixtures::writeManifestDatabase(backup, rows);
  for (int i = 0; i < kVideos; ++i) {
    const std::string id = fixtures::contentDigest(kDomain, videoPathOf(i));
    const fs::path content = backup / id.substr(0, 2) / id;
    fs::create_directories(content.parent_path());
    fs::create_hard_link(sources[static_cast<std::size_t>(i % kDistinctVideos)], content);
  }
  std::ofstream(done) << "ok\n";
  return backup;
}

// (e) Every video's tile made on the pool, one worker a core, beside FFmpeg's own tool making
// each first picture at the tile's size, as many processes at once.
int measureVideoTiles(const fs::path& folder, float zoom) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::unique_ptr<BackupModel> backup = BackupModel::create(folder);
  if (!backup) return 1;
  std::vector<ui::ThumbnailRequest> requests;
  for (std::size_t i = 0; i < backup->imageItems().size(); ++i) {
    requests.push_back({backup->imageItems()[i].get(), static_cast<int>(i)});
  }
  int edge = 0;
  {
    ui::ImageBrowserView view;
    showWindow(view, zoom);
    edge = view.thumbnailProvider().pixelEdge();
  }
  QSize tile;
  std::vector<double> runs;
  std::vector<double> floors;
  std::vector<fs::path> files;
  for (const auto& item : backup->imageItems()) files.push_back(contentFileOfItem(folder, *item));
  for (int run = 0; run < 5; ++run) {
    ui::ThumbnailProvider provider;
    provider.setPixelEdge(edge);
    provider.setMaxWorkers(static_cast<int>(cores));
    const auto start = Clock::now();
    provider.request(requests);
    provider.waitForDone();
    runs.push_back(millisecondsSince(start));
    int ready = 0;
    for (const auto& request : requests) {
      const ui::Thumbnail thumbnail = provider.thumbnail(QString::fromStdString(request.item->imageUID()));
      if (thumbnail.state == ui::ThumbnailState::Ready) {
        ++ready;
        tile = thumbnail.image.size();
      }
    }
    if (ready != static_cast<int>(requests.size())) {
      std::printf("(e) only %d of %zu video tiles were made\n", ready, requests.size());
      return 1;
    }
    const std::string scale = "scale=" + std::to_string(tile.width()) + ":" + std::to_string(tile.height());
    floors.push_back(parallelMilliseconds(
        files, "ffmpeg -v error -threads 1 -ss 0 -i {} -frames:v 1 -vf " + scale + " -f null -", cores));
  }
  const double ours = median(runs);
  const double floor = median(floors);
  std::printf(
      "(e) %zu video tiles (1920 x 1080 H.264) at %d x %d: median %.0f ms of 5 on %u workers; per movie %.1f ms\n"
      "    ffmpeg -ss 0 -frames:v 1 -vf scale=%d:%d of each, %u at once: median %.0f ms\n"
      "    ratio: %.2f (goal 1.5)\n",
      requests.size(), tile.width(), tile.height(), ours, cores, ours * cores / static_cast<double>(requests.size()),
      tile.width(), tile.height(), cores, floor, ours / floor);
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
    if (what == "first-screen") return measureFirstScreen(folder, zoom);
    // A sixth argument repeats only the measured part that many times, for a profiler.
    if (what == "disk-cache") return measureDiskCache(folder, zoom, argc > 5 ? std::atoi(argv[5]) : 0);
    if (what == "video") return measureVideoTiles(folder, zoom);
    return measureScroll(folder, zoom);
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
  const bool withFfmpeg = std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
  const fs::path videos = withFfmpeg ? ensureVideoBackup(FOTOLODE_BENCH_CACHE_DIR) : fs::path();
  for (const char* what : {"first-screen", "disk-cache", "video", "scroll"}) {
    const bool video = std::string(what) == "video";
    if (video && videos.empty()) {
      std::printf("(e) ffmpeg not available; no video tiles measured\n");
      continue;
    }
    const std::string command =
        "'" + self + "' --measure " + what + " '" + (video ? videos : backup).string() + "' " + zoom;
    failures += std::system(command.c_str()) != 0 ? 1 : 0;
  }
  return failures == 0 ? 0 : 1;
}
