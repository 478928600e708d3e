/*
 * Builds a photo library as an SQLite database in a temporary folder and returns the bytes of its
 * files. writePhotoLibrary creates the tables and the plan's assets in one transaction and moves
 * them into the main file; logged assets come after that, so they stay in the write-ahead log
 * alone. One Writer adds both groups, which lets asset keys and album numbers run on from the
 * first to the second. Statements go through run, which throws when SQLite refuses one.
 */
#include "PhotoLibraryWriter.h"

#include <map>
#include <stdexcept>

#include <sqlite3.h>

#include "TemporaryFolder.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode::fixtures {
namespace {

void run(sqlite3* database, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "?";
    sqlite3_free(message);
    throw std::runtime_error("photo library fixture: " + text + " in " + sql);
  }
}

// Doubles single quotes, as SQL asks: O'Hara becomes 'O''Hara'.
std::string literal(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') quoted += "''";
    else quoted += c;
  }
  return quoted + "'";
}

// No text becomes the bare word NULL, while an empty text stays a quoted empty string.
std::string literal(const std::optional<std::string>& text) {
  return text ? literal(*text) : std::string("NULL");
}

struct Names {
  std::string assetTable;
  std::string assetColumn;
};

Names namesOf(LibrarySchema schema) {
  return schema == LibrarySchema::iOS14 ? Names{"ZASSET", "Z_3ASSETS"} : Names{"ZGENERICASSET", "Z_34ASSETS"};
}

void createSchema(sqlite3* database, LibrarySchema schema) {
  const Names names = namesOf(schema);
  // The entity numbers recur below: assets are written with Z_ENT 3 and albums with 27, whose
  // Z_SUPER is 26, the number in Z_26ASSETS.
  run(database,
      "CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);"
      "INSERT INTO Z_PRIMARYKEY VALUES (3, 'Asset', 0, 0), (26, 'GenericAlbum', 0, 0), (27, 'Album', 26, 0),"
      " (40, 'Keyword', 0, 0);");
  run(database, "CREATE TABLE " + names.assetTable +
                    " (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, ZDIRECTORY VARCHAR, ZFILENAME VARCHAR,"
                    " ZDATECREATED TIMESTAMP, ZKIND INTEGER, ZKINDSUBTYPE INTEGER, ZTRASHEDSTATE INTEGER,"
                    " ZTRASHEDDATE TIMESTAMP, ZHIDDEN INTEGER, ZFAVORITE INTEGER, ZHASADJUSTMENTS INTEGER,"
                    " ZLATITUDE FLOAT, ZLONGITUDE FLOAT, ZDURATION FLOAT, ZWIDTH INTEGER, ZHEIGHT INTEGER,"
                    " ZUUID VARCHAR, ZUNIFORMTYPEIDENTIFIER VARCHAR, ZADDITIONALATTRIBUTES INTEGER);");
  run(database,
      "CREATE TABLE ZADDITIONALASSETATTRIBUTES (Z_PK INTEGER PRIMARY KEY, ZASSET INTEGER, ZORIGINALFILENAME VARCHAR,"
      " ZTIMEZONENAME VARCHAR);");
  run(database,
      "CREATE TABLE ZGENERICALBUM (Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, ZKIND INTEGER, ZTITLE VARCHAR,"
      " ZTRASHEDSTATE INTEGER);");
  // substr(2) drops Z_, so Z_3ASSETS gives Z_FOK_3ASSETS. The primary key admits a pair of album
  // and asset once: an album title listed twice for one asset makes the second insert throw.
  run(database, "CREATE TABLE Z_26ASSETS (Z_26ALBUMS INTEGER, " + names.assetColumn + " INTEGER, Z_FOK_" +
                    names.assetColumn.substr(2) + " INTEGER, PRIMARY KEY (Z_26ALBUMS, " + names.assetColumn + "));");
  // Of the same shape, joining keywords: never albums.
  run(database, "CREATE TABLE Z_40ASSETS (Z_40ALBUMS INTEGER, Z_3ASSETS INTEGER);");
  // System collections that are no user albums.
  run(database,
      "INSERT INTO ZGENERICALBUM VALUES (9000, 26, 1507, 'Import Session', 0), (9001, 26, 4000, 'Folder', 0);");
}

class Writer {
 public:
  Writer(sqlite3* database, LibrarySchema schema) : database_(database), names_(namesOf(schema)) {}

  void add(const std::vector<LibraryAsset>& assets) {
    for (const LibraryAsset& asset : assets) {
      // Keys count from 1 through all calls of add. The same number serves the asset and its
      // attributes row, which name each other by it.
      const int pk = ++lastAsset_;
      run(database_, "INSERT INTO ZADDITIONALASSETATTRIBUTES VALUES (" + std::to_string(pk) + ", " +
                         std::to_string(pk) + ", " + literal(asset.originalFileName) + ", " +
                         literal(asset.timeZoneName) + ");");
      // No columns are named, so the values must keep the order of CREATE TABLE. std::to_string
      // gives floating-point numbers six decimals.
      run(database_, "INSERT INTO " + names_.assetTable + " VALUES (" + std::to_string(pk) + ", 3, " +
                         literal(asset.directory) + ", " + literal(asset.fileName) + ", " +
                         (asset.dateCreated ? std::to_string(*asset.dateCreated) : std::string("NULL")) + ", " +
                         std::to_string(asset.kind) + ", " + std::to_string(asset.kindSubtype) + ", " +
                         std::to_string(asset.trashed ? 1 : 0) + ", NULL, " + std::to_string(asset.hidden ? 1 : 0) +
                         ", " + std::to_string(asset.favorite ? 1 : 0) + ", " + std::to_string(asset.adjusted ? 1 : 0) +
                         ", " + std::to_string(asset.latitude) + ", " + std::to_string(asset.longitude) + ", " +
                         std::to_string(asset.duration) + ", " + std::to_string(asset.width) + ", " +
                         std::to_string(asset.height) + ", " + literal(asset.uuid) + ", NULL, " + std::to_string(pk) +
                         ");");
      for (const std::string& title : asset.albums) {
        auto album = albums_.find(title);
        if (album == albums_.end()) {
          // The size is taken before the new entry goes in: the first album gets 1, the second 2.
          // Numbers must stay below 9000, where the system collections lie.
          album = albums_.emplace(title, static_cast<int>(albums_.size()) + 1).first;
          run(database_, "INSERT INTO ZGENERICALBUM VALUES (" + std::to_string(album->second) + ", 27, 2, " +
                             literal(title) + ", 0);");
        }
        run(database_,
            "INSERT INTO Z_26ASSETS VALUES (" + std::to_string(album->second) + ", " + std::to_string(pk) + ", 0);");
      }
    }
  }

 private:
  sqlite3* database_;
  Names names_;
  int lastAsset_ = 0;
  std::map<std::string, int> albums_;
};

}  // namespace

PhotoLibraryFiles writePhotoLibrary(const PhotoLibraryPlan& plan) {
  TemporaryFolder folder;
  const std::filesystem::path file = folder.path() / "Photos.sqlite";
  sqlite3* database = nullptr;
  sqlite3_open(file.c_str(), &database);
  // Set before BEGIN, because SQLite cannot switch to WAL within a transaction.
  run(database, "PRAGMA journal_mode=WAL;");
  run(database, "BEGIN;");
  createSchema(database, plan.schema);
  Writer writer(database, plan.schema);
  writer.add(plan.assets);
  run(database, "COMMIT;");
  // Copies the log into the database and cuts it to zero length, so what it holds later is only
  // the logged assets.
  run(database, "PRAGMA wal_checkpoint(TRUNCATE);");
  if (!plan.logged.empty()) {
    // From here on nothing reaches the main file, as when the phone had not checkpointed its log.
    run(database, "PRAGMA wal_autocheckpoint=0;");
    // Without this, closing the last connection would checkpoint and delete the log. That is what
    // happens when nothing is logged, and files.log is then left unset.
    sqlite3_db_config(database, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    writer.add(plan.logged);
  }
  sqlite3_close(database);
  PhotoLibraryFiles files;
  files.database = ReadOnlyFile::readAll(file)->bytes;
  if (auto log = ReadOnlyFile::readAll(file.string() + "-wal")) files.log = log->bytes;
  return files;
}

}  // namespace fotolode::fixtures
