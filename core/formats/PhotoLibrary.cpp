/*
 * Copies the phone's photo library database out of a backup into a temporary folder, opens the
 * copy read-only with SQLite and turns its rows into assets. Tables and columns can differ between
 * libraries, so the schema is read first and the query is built from what is there; an absent
 * optional column leaves its value unknown instead of failing the read. Albums are read in a
 * second pass and attached by the asset's primary key. Problems that stop the read come back as a
 * text, while missing albums or a log that cannot be copied only leave the result poorer.
 */
#include "formats/PhotoLibrary.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <unordered_map>

#include <sqlite3.h>
#include <unistd.h>

#include "platform/PrivateTemporaryFolder.h"

namespace fotolode {
namespace {

// The length is given because a view made from the literal alone would stop before the zero byte
// that ends the 16-byte header.
constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};
constexpr std::size_t kLongestText = 4096;

// Closes the connection when it goes out of scope. Statements have to be gone by then, as
// sqlite3_close refuses a connection that still has some; the functions below keep theirs as
// locals, so they end first.
class Database {
 public:
  explicit Database(sqlite3* database) : database_(database) {}
  ~Database() { sqlite3_close(database_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  sqlite3* get() const { return database_; }

 private:
  sqlite3* database_;
};

// Finalizes its statement when it goes out of scope. SQL that does not compile leaves the pointer
// null, so get() must be tested before stepping.
class Statement {
 public:
  Statement(sqlite3* database, const std::string& sql) {
    sqlite3_prepare_v2(database, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr);
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// Only what a column holds as its own type counts: a text where a number belongs is unknown.
std::optional<std::int64_t> integerAt(sqlite3_stmt* statement, int column) {
  // A column of -1 is one the schema lacks; it reads as unknown, like a null.
  if (column < 0 || sqlite3_column_type(statement, column) != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_int64(statement, column);
}

std::optional<double> realAt(sqlite3_stmt* statement, int column) {
  if (column < 0) return std::nullopt;
  int type = sqlite3_column_type(statement, column);
  // Whole numbers are taken too: SQLite stores 5.0 as the integer 5 in a column of numeric
  // affinity.
  if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) return std::nullopt;
  return sqlite3_column_double(statement, column);
}

std::optional<std::string> textAt(sqlite3_stmt* statement, int column) {
  if (column < 0 || sqlite3_column_type(statement, column) != SQLITE_TEXT) return std::nullopt;
  auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
  // A text over 4096 bytes counts as unknown; it is not cut short.
  if (length > kLongestText) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (!text) return std::nullopt;
  return std::string(text, length);
}

// Names the schema holds, read from the schema itself; they go back into SQL only after they have
// been checked to be plain identifiers, and quoted all the same.
bool isIdentifier(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!plain) return false;
  }
  return true;
}

// Does not double quotes inside the name, so it may only be given names that passed isIdentifier.
std::string quotedName(std::string_view name) {
  return "\"" + std::string(name) + "\"";
}

std::set<std::string> tablesOf(sqlite3* database) {
  std::set<std::string> tables;
  Statement statement(database, "SELECT name FROM sqlite_master WHERE type = 'table'");
  if (!statement.get()) return tables;
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    if (auto name = textAt(statement.get(), 0); name && isIdentifier(*name)) tables.insert(*name);
  }
  return tables;
}

std::set<std::string> columnsOf(sqlite3* database, const std::string& table) {
  std::set<std::string> columns;
  Statement statement(database, "SELECT name FROM pragma_table_info(?1)");
  if (!statement.get()) return columns;
  sqlite3_bind_text(statement.get(), 1, table.data(), static_cast<int>(table.size()), SQLITE_TRANSIENT);
  while (sqlite3_step(statement.get()) == SQLITE_ROW) {
    if (auto name = textAt(statement.get(), 0); name && isIdentifier(*name)) columns.insert(*name);
  }
  return columns;
}

// A number between "Z_" and a suffix: "Z_26ASSETS" gives 26 for "ASSETS".
std::optional<std::string> entityNumber(std::string_view name, std::string_view suffix) {
  // "Z_26ASSETS" has 10 characters, which leaves 10 - 2 - 6 = 2 digits. "Z_ASSETS" has 8, not more
  // than 2 + 6, and is refused for want of a number.
  if (!name.starts_with("Z_") || !name.ends_with(suffix) || name.size() <= 2 + suffix.size()) return std::nullopt;
  std::string_view digits = name.substr(2, name.size() - 2 - suffix.size());
  if (digits.size() > 9) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return std::string(digits);
}

struct AlbumJoin {
  std::string table;
  std::string albumColumn;
  std::string assetColumn;
};

// The table that joins albums and assets: named Z_<n>ASSETS, with a column Z_<n>ALBUMS and one
// Z_<m>ASSETS. Other tables of that shape join other things, so the album side must name the
// entity whose table is ZGENERICALBUM where Z_PRIMARYKEY says which that is.
std::optional<AlbumJoin> albumJoinOf(sqlite3* database, const std::set<std::string>& tables) {
  std::set<std::string> albumEntities;
  if (tables.contains("Z_PRIMARYKEY")) {
    Statement statement(database,
                        "SELECT Z_ENT FROM Z_PRIMARYKEY WHERE Z_NAME IN ('GenericAlbum', 'Album', 'CloudSharedAlbum')");
    if (statement.get()) {
      while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        if (auto entity = integerAt(statement.get(), 0)) albumEntities.insert(std::to_string(*entity));
      }
    }
  }
  for (const std::string& table : tables) {
    auto n = entityNumber(table, "ASSETS");
    if (!n) continue;
    auto columns = columnsOf(database, table);
    const std::string albumColumn = "Z_" + *n + "ALBUMS";
    if (!columns.contains(albumColumn)) continue;
    // With Z_PRIMARYKEY naming 26 as the only album entity, Z_26ASSETS passes and Z_27ASSETS does
    // not. Where the set is empty, the shape of the table alone decides.
    if (!albumEntities.empty() && !albumEntities.contains(*n)) continue;
    for (const std::string& column : columns) {
      // The asset column can carry another number, such as Z_34ASSETS beside Z_26ALBUMS, so it is
      // searched for by form.
      if (column != albumColumn && entityNumber(column, "ASSETS")) return AlbumJoin{table, albumColumn, column};
    }
  }
  return std::nullopt;
}

// Each asset's user albums (kind 2, made by the user, and 1505, shared), not in Recently Deleted.
std::unordered_map<std::int64_t, std::vector<std::string>> albumsByAsset(sqlite3* database,
                                                                         const std::set<std::string>& tables) {
  std::unordered_map<std::int64_t, std::vector<std::string>> albums;
  if (!tables.contains("ZGENERICALBUM")) return albums;
  auto join = albumJoinOf(database, tables);
  if (!join) return albums;
  auto albumColumns = columnsOf(database, "ZGENERICALBUM");
  if (!albumColumns.contains("Z_PK") || !albumColumns.contains("ZKIND") || !albumColumns.contains("ZTITLE")) {
    return albums;
  }
  std::string sql = "SELECT j." + quotedName(join->assetColumn) + ", a.ZTITLE FROM " + quotedName(join->table) +
                    " j JOIN ZGENERICALBUM a ON a.Z_PK = j." + quotedName(join->albumColumn) +
                    " WHERE a.ZKIND IN (2, 1505)";
  // Comparing null with != gives null, which would drop the album, so a missing state is first
  // made 0.
  if (albumColumns.contains("ZTRASHEDSTATE")) sql += " AND coalesce(a.ZTRASHEDSTATE, 0) != 1";
  Statement statement(database, sql);
  if (!statement.get()) return albums;
  std::size_t rows = 0;
  // The number of rows is capped on its own, as one asset may stand in many albums; what was
  // gathered up to the cap is kept.
  while (sqlite3_step(statement.get()) == SQLITE_ROW && rows++ < PhotoLibrary::kMostAssets * 4) {
    auto asset = integerAt(statement.get(), 0);
    auto title = textAt(statement.get(), 1);
    if (!asset || !title || title->empty() || title->size() > 1024) continue;
    auto& titles = albums[*asset];
    if (titles.size() < 1000) titles.push_back(std::move(*title));
  }
  return albums;
}

// Picks the table of assets by the name the schema has, builds one SELECT over the columns it
// holds, and passes the rows to photoLibraryAssetOf, which may decline one. Only the table and its
// two file columns are required.
Result<std::vector<PhotoLibraryAsset>, std::string> readAssets(sqlite3* database) {
  const std::set<std::string> tables = tablesOf(database);
  std::string assetTable;
  if (tables.contains("ZASSET")) assetTable = "ZASSET";
  else if (tables.contains("ZGENERICASSET")) assetTable = "ZGENERICASSET";
  else return std::string("no table of assets");

  const std::set<std::string> columns = columnsOf(database, assetTable);
  if (!columns.contains("ZDIRECTORY") || !columns.contains("ZFILENAME")) {
    return std::string("the table of assets names no files");
  }
  static constexpr const char* kAssetColumns[] = {"Z_PK",      "ZDIRECTORY",      "ZFILENAME",     "ZDATECREATED",
                                                  "ZKIND",     "ZKINDSUBTYPE",    "ZTRASHEDSTATE", "ZHIDDEN",
                                                  "ZFAVORITE", "ZHASADJUSTMENTS", "ZLATITUDE",     "ZLONGITUDE",
                                                  "ZDURATION", "ZWIDTH",          "ZHEIGHT",       "ZUUID"};
  std::string select = "SELECT ";
  int next = 0;
  std::unordered_map<std::string, int> at;
  for (const char* column : kAssetColumns) {
    if (!columns.contains(column)) continue;
    // The alias keeps these names apart from those of the joined table, and the map holds each
    // column's place in the result. With only ZKINDSUBTYPE missing, for example, ZKIND is 4 and
    // ZTRASHEDSTATE is 5 instead of 6.
    select += std::string(next ? ", " : "") + "t." + column;
    at[column] = next++;
  }
  std::string from = " FROM " + assetTable + " t";
  if (columns.contains("ZADDITIONALATTRIBUTES") && tables.contains("ZADDITIONALASSETATTRIBUTES")) {
    auto extra = columnsOf(database, "ZADDITIONALASSETATTRIBUTES");
    if (extra.contains("Z_PK")) {
      for (const char* column : {"ZORIGINALFILENAME", "ZTIMEZONENAME"}) {
        if (!extra.contains(column)) continue;
        select += std::string(", x.") + column;
        at[column] = next++;
      }
      // LEFT JOIN keeps an asset that has no row of further attributes; its two texts are then
      // null and read as unknown.
      from += " LEFT JOIN ZADDITIONALASSETATTRIBUTES x ON x.Z_PK = t.ZADDITIONALATTRIBUTES";
    }
  }
  Statement statement(database, select + from);
  if (!statement.get()) return std::string(sqlite3_errmsg(database));
  auto column = [&](const char* name) {
    auto found = at.find(name);
    return found == at.end() ? -1 : found->second;
  };
  const int primaryKey = column("Z_PK"), directory = column("ZDIRECTORY"), fileName = column("ZFILENAME"),
            dateCreated = column("ZDATECREATED"), kind = column("ZKIND"), kindSubtype = column("ZKINDSUBTYPE"),
            trashed = column("ZTRASHEDSTATE"), hidden = column("ZHIDDEN"), favorite = column("ZFAVORITE"),
            adjusted = column("ZHASADJUSTMENTS"), latitude = column("ZLATITUDE"), longitude = column("ZLONGITUDE"),
            duration = column("ZDURATION"), width = column("ZWIDTH"), height = column("ZHEIGHT"),
            uuid = column("ZUUID"), original = column("ZORIGINALFILENAME"), zone = column("ZTIMEZONENAME");

  std::vector<PhotoLibraryAsset> assets;
  int status = SQLITE_ROW;
  // The size is tested before stepping, so at the cap status is still SQLITE_ROW and the check
  // after the loop lets the shortened list through. Rows that give no asset do not count towards
  // the cap.
  while (assets.size() < PhotoLibrary::kMostAssets && (status = sqlite3_step(statement.get())) == SQLITE_ROW) {
    sqlite3_stmt* row = statement.get();
    PhotoLibraryRow values;
    values.primaryKey = integerAt(row, primaryKey);
    values.directory = textAt(row, directory);
    values.fileName = textAt(row, fileName);
    values.dateCreated = realAt(row, dateCreated);
    values.kind = integerAt(row, kind);
    values.kindSubtype = integerAt(row, kindSubtype);
    values.trashedState = integerAt(row, trashed);
    values.hidden = integerAt(row, hidden);
    values.favorite = integerAt(row, favorite);
    values.hasAdjustments = integerAt(row, adjusted);
    values.latitude = realAt(row, latitude);
    values.longitude = realAt(row, longitude);
    values.duration = realAt(row, duration);
    values.width = integerAt(row, width);
    values.height = integerAt(row, height);
    values.uuid = textAt(row, uuid);
    values.originalFileName = textAt(row, original);
    values.timeZoneName = textAt(row, zone);
    if (auto asset = photoLibraryAssetOf(values)) assets.push_back(std::move(*asset));
  }
  // An error part way discards the rows already read, so a partial list is not taken for a
  // complete one.
  if (status != SQLITE_ROW && status != SQLITE_DONE) return std::string(sqlite3_errmsg(database));

  auto albums = albumsByAsset(database, tables);
  for (PhotoLibraryAsset& asset : assets) {
    if (auto found = albums.find(asset.primaryKey); found != albums.end()) asset.albums = found->second;
  }
  return assets;
}

std::string errorText(int error) {
  return std::strerror(error);
}

bool writeAll(int fd, ByteView bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than offered, so the rest is offered again.
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Copies a file of the backup into `fd`: a plain file by the kernel, without passing its bytes
// through this process, where the file system allows.
std::optional<std::string> copyContent(MediaContent content, int fd) {
  // What is returned is the problem, so none means the copy succeeded.
  if (auto* file = std::get_if<ReadOnlyFile>(&content)) {
    off_t offset = 0;
    while (true) {
      // With &offset given, the kernel moves that variable and leaves the source's own position
      // alone; the null makes it write at the position of fd and move that. Both therefore stand
      // at the same byte when a call fails.
      ssize_t copied = ::copy_file_range(file->descriptor(), &offset, fd, nullptr, 1 << 30, 0);
      if (copied < 0 && errno == EINTR) continue;
      if (copied == 0) return std::nullopt;
      // Any other failure leads to the loop below, which goes on from offset: after 3 MiB copied
      // it reads from byte 3145728 and appends there. If reading fails there too, that loop
      // reports it.
      if (copied < 0) break;
    }
    // Across file systems that cannot copy by range: in pieces.
    std::vector<std::byte> buffer(1 << 20);
    while (true) {
      ssize_t got = ::pread(file->descriptor(), buffer.data(), buffer.size(), offset);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return "cannot read the library: " + errorText(errno);
      if (got == 0) return std::nullopt;
      if (!writeAll(fd, ByteView(buffer.data(), static_cast<std::size_t>(got)))) {
        return "cannot copy the library: " + errorText(errno);
      }
      offset += got;
    }
  }
  if (auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content)) {
    while (true) {
      auto piece = (*stream)->next();
      if (!piece) return "cannot decrypt the library: " + piece.error().reason;
      if (piece->empty()) return std::nullopt;
      if (!writeAll(fd, *piece)) return "cannot copy the library: " + errorText(errno);
    }
  }
  if (auto* bytes = std::get_if<Bytes>(&content)) {
    if (!writeAll(fd, ByteView(bytes->data(), bytes->size()))) return "cannot copy the library: " + errorText(errno);
    return std::nullopt;
  }
  // Only std::monostate gets here, which MediaList::open gives where the bytes cannot be reached.
  return std::string("the library's bytes are not in the backup");
}

}  // namespace

Result<std::vector<PhotoLibraryAsset>, std::string> PhotoLibrary::read(const std::filesystem::path& databasePath) {
  sqlite3* handle = nullptr;
  int status = sqlite3_open_v2(databasePath.c_str(), &handle, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  // The guard is made before status is tested, since SQLite can hand back a handle even when
  // opening fails, and that handle must still be closed.
  Database database(handle);
  if (status != SQLITE_OK) return std::string(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(status));
  // A hostile schema runs nothing of its own: no functions in views or triggers, no writes.
  sqlite3_db_config(database.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(database.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_exec(database.get(), "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
  return readAssets(database.get());
}

Result<std::vector<PhotoLibraryAsset>, std::string> PhotoLibrary::readFromBackup(const MediaList& list,
                                                                                 const MediaRecord& library,
                                                                                 const MediaRecord* log) {
  // SQLite looks for a log beside the database under the same name plus "-wal", so both copies go
  // into one folder and need these names. The folder is held in a local until read has returned.
  auto folder = PrivateTemporaryFolder::create(list.backupFolder());
  if (!folder) return folder.error();
  {
    auto main = folder->createFile("Photos.sqlite");
    if (!main) return main.error();
    if (auto problem = copyContent(list.open(library), main->get())) return *problem;
    // pread names offset 0 because the copy left the descriptor's position at its end. A file
    // shorter than the header is refused, as are bytes that are still encrypted, which a list
    // without keys hands out.
    char head[kSqliteMagic.size()] = {};
    if (::pread(main->get(), head, sizeof head, 0) != static_cast<ssize_t>(sizeof head) ||
        std::string_view(head, sizeof head) != kSqliteMagic) {
      return std::string("not an SQLite database");
    }
  }
  if (log) {
    auto wal = folder->createFile("Photos.sqlite-wal");
    if (!wal) return wal.error();
    // A log that cannot be had leaves the main file's rows, which are most of them.
    if (copyContent(list.open(*log), wal->get())) ::ftruncate(wal->get(), 0);
  }
  return read(folder->path() / "Photos.sqlite");
}

}  // namespace fotolode
