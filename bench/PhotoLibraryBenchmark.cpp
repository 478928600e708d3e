// The phone's photo library: a Photos.sqlite of 100,000 assets in 2,000 albums listed end to end
// from a backup (the private copy, the joined query, the rows made items) against the sqlite3
// tool running the same joined query on the same copy; the private copy of a 400 MB library
// against cp; and the memory of the loaded assets against the size of their rows' text.
//
//   bench_photo_library [ASSETS [ALBUMS [COPY_MEGABYTES]]]

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "ManifestDatabaseWriter.h"
#include "PhotoLibraryWriter.h"
#include "TemporaryFolder.h"
#include "formats/PhotoLibrary.h"

namespace {

using namespace fotolode;
using Clock = std::chrono::steady_clock;

template <typename Work>
double bestSeconds(int runs, Work work) {
  double best = 1e99;
  for (int i = 0; i < runs; ++i) {
    auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

MediaRecord fileRecord(const std::filesystem::path& backup, const std::string& name) {
  MediaRecord record;
  record.uniquePath = (backup / name).string();
  record.name = name;
  record.access = BackupFileBytes{name, std::nullopt};
  return record;
}

constexpr const char* kJoinedQuery =
    "SELECT t.Z_PK, t.ZDIRECTORY, t.ZFILENAME, t.ZDATECREATED, t.ZKIND, t.ZKINDSUBTYPE, t.ZTRASHEDSTATE, t.ZHIDDEN,"
    " t.ZFAVORITE, t.ZHASADJUSTMENTS, t.ZLATITUDE, t.ZLONGITUDE, t.ZDURATION, t.ZWIDTH, t.ZHEIGHT, t.ZUUID,"
    " x.ZORIGINALFILENAME, x.ZTIMEZONENAME FROM ZASSET t LEFT JOIN ZADDITIONALASSETATTRIBUTES x ON x.Z_PK ="
    " t.ZADDITIONALATTRIBUTES; SELECT j.Z_3ASSETS, a.ZTITLE FROM Z_26ASSETS j JOIN ZGENERICALBUM a ON a.Z_PK ="
    " j.Z_26ALBUMS WHERE a.ZKIND IN (2, 1505) AND coalesce(a.ZTRASHEDSTATE, 0) != 1;";

}  // namespace

int main(int argc, char** argv) {
  const int assets = argc > 1 ? std::atoi(argv[1]) : 100000;
  const int albums = argc > 2 ? std::atoi(argv[2]) : 2000;
  const int copyMegabytes = argc > 3 ? std::atoi(argv[3]) : 400;
  fixtures::TemporaryFolder scratch;
  const std::filesystem::path backup = scratch.path() / "backup";
  std::filesystem::create_directories(backup);

  std::cout << "writing a library of " << assets << " assets in " << albums << " albums\n";
  fixtures::PhotoLibraryPlan plan;
  plan.assets.reserve(static_cast<std::size_t>(assets));
  std::size_t textBytes = 0;
  for (int i = 0; i < assets; ++i) {
    fixtures::LibraryAsset asset;
    asset.directory = "DCIM/" + std::to_string(100 + i / 1000) + "APPLE";
    asset.fileName = "IMG_" + std::to_string(i) + (i % 3 ? ".HEIC" : ".JPG");
    asset.dateCreated = 700'000'000.0 + i * 60.0;
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "%08X-0000-4000-8000-%012X", i, i * 7);
    asset.uuid = uuid;
    asset.timeZoneName = "Europe/Paris";
    asset.albums = {"Album " + std::to_string(i % albums)};
    textBytes += asset.directory.size() + asset.fileName.size() + asset.uuid.size() + asset.timeZoneName->size() +
                 asset.albums[0].size();
    plan.assets.push_back(std::move(asset));
  }
  auto library = fixtures::writePhotoLibrary(plan);
  writeFile(backup / "library", library.database);
  MediaList files(backup, {fileRecord(backup, "library")});

  // End to end from the backup's file, and the floor: the sqlite3 tool's joined query on a copy.
  std::size_t listed = 0;
  const double ours = bestSeconds(3, [&] {
    auto read = PhotoLibrary::readFromBackup(files, files.records()[0], nullptr);
    listed = read ? read->size() : 0;
  });
  const std::filesystem::path copy = scratch.path() / "copy.sqlite";
  writeFile(copy, library.database);
  const std::string command = "sqlite3 " + copy.string() + " '" + kJoinedQuery + "' > /dev/null";
  const double floor = bestSeconds(3, [&] {
    if (std::system(command.c_str()) != 0) std::cerr << "sqlite3 failed\n";
  });
  std::printf("listing %zu assets: %.3f s, sqlite3's joined query %.3f s, ratio %.2f\n", listed, ours, floor,
              ours / floor);

  // Memory of the loaded assets against their rows' text.
  struct mallinfo2 before = mallinfo2();
  auto loaded = PhotoLibrary::read(copy);
  struct mallinfo2 after = mallinfo2();
  const double held = static_cast<double>(after.uordblks - before.uordblks);
  // The rows' text as the sqlite3 tool writes the joined query's rows out, and the text fields alone.
  const std::filesystem::path rowsText = scratch.path() / "rows.txt";
  if (std::system(("sqlite3 " + copy.string() + " '" + kJoinedQuery + "' > " + rowsText.string()).c_str()) != 0) {
    std::cerr << "sqlite3 failed\n";
  }
  const auto rowsBytes = static_cast<double>(std::filesystem::file_size(rowsText));
  std::printf(
      "loaded assets hold %.1f MB; their rows' text %.1f MB (ratio %.2f), their text fields alone %.1f MB "
      "(ratio %.2f)\n",
      held / 1e6, rowsBytes / 1e6, held / rowsBytes, static_cast<double>(textBytes) / 1e6,
      held / static_cast<double>(textBytes));
  loaded = std::string();

  // The private copy of a large library: its bytes padded out in a table of its own.
  std::cout << "writing a library of " << copyMegabytes << " MB\n";
  const std::filesystem::path large = backup / "large";
  fixtures::writeSqliteDatabase(
      large,
      "PRAGMA page_size=65536; CREATE TABLE ZASSET (Z_PK INTEGER PRIMARY KEY, ZDIRECTORY, ZFILENAME);"
      "CREATE TABLE PAD (B); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
          std::to_string(copyMegabytes) + ") INSERT INTO PAD SELECT randomblob(1048576) FROM n;");
  MediaList largeFiles(backup, {fileRecord(backup, "large")});
  const double privateCopy =
      bestSeconds(3, [&] { (void)PhotoLibrary::readFromBackup(largeFiles, largeFiles.records()[0], nullptr); });
  const std::string cp = "cp " + large.string() + " " + (scratch.path() / "cp-copy").string() + " && rm " +
                         (scratch.path() / "cp-copy").string();
  const double cpSeconds = bestSeconds(3, [&] {
    if (std::system(cp.c_str()) != 0) std::cerr << "cp failed\n";
  });
  std::printf("private copy of %.0f MB (and its read): %.3f s, cp %.3f s, ratio %.2f\n",
              static_cast<double>(std::filesystem::file_size(large)) / 1e6, privateCopy, cpSeconds,
              privateCopy / cpSeconds);
  return 0;
}
