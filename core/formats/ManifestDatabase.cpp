#include "formats/ManifestDatabase.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

#include <sqlite3.h>

#include "formats/DescriptorDatabaseVfs.h"
#include "formats/RowidOrder.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

// The length is given because the header's sixteenth byte is a NUL, where a view made from the
// bare literal would stop.
constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};

// Owns a prepared statement for one scope, so each return path finalizes it. When preparing fails
// get() is null, which callers must check before binding.
class Statement {
 public:
  Statement(sqlite3* database, const char* sql) { sqlite3_prepare_v2(database, sql, -1, &statement_, nullptr); }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

bool isDigest(std::string_view text) {
  if (text.size() != 40) return false;
  for (char c : text) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

std::string_view columnView(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (!text) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

// The end of the range of paths that begin with `prefix`: the prefix with its last byte raised by
// one. None where no such range exists.
std::optional<std::string> rangeEnd(const std::string& prefix) {
  if (prefix.empty() || static_cast<unsigned char>(prefix.back()) == 0xFF) return std::nullopt;
  std::string end = prefix;
  end.back() = static_cast<char>(end.back() + 1);
  return end;
}

// A statement's value at `index`, copied by SQLite: the text may be the catalogue's own.
void bindText(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

Result<std::size_t, ManifestDatabaseFailure> ManifestDatabase::visitRange(
    sqlite3* database, const std::string& domain, const std::string& low, const std::string& high,
    const std::atomic<bool>* stop, const std::function<void(const ManifestDatabaseEntry&)>& visit) {
  // Flags 1 is a regular file. The prefix is a range of the path index, compared as bytes (LIKE
  // would ignore case and read wildcards out of the prefix); the unary "+" keeps SQLite, which has
  // no statistics for these files, from walking the far larger flags or domain index instead.
  Statement statement(database, kRegularFilesQuery);
  // A database without the Files table, or bytes behind a valid header that are no database.
  if (!statement.get()) return ManifestDatabaseFailure{ManifestDatabaseError::NotADatabase, sqlite3_errmsg(database)};
  bindText(statement.get(), 1, domain);
  bindText(statement.get(), 2, low);
  bindText(statement.get(), 3, high);

  std::size_t visited = 0;
  int status = SQLITE_ROW;
  while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {
    // Another range failed: this one's rows are of no use.
    if (stop && stop->load(std::memory_order_relaxed)) return visited;
    ManifestDatabaseEntry entry;
    entry.fileID = columnView(statement.get(), 0);
    if (!isDigest(entry.fileID)) continue;
    entry.relativePath = columnView(statement.get(), 1);
    const void* blob = sqlite3_column_blob(statement.get(), 2);
    auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 2));
    auto file = BackedUpFileRecord::decodeView(ByteView(static_cast<const std::byte*>(blob), blob ? length : 0));
    if (!file) continue;
    entry.file = *file;
    entry.rowid = sqlite3_column_int64(statement.get(), 3);
    // The texts asked for above stay valid: SQLite keeps a column's converted value until the next
    // step, and the blob is asked for after them, never converting a text in place.
    visit(entry);
    ++visited;
  }
  if (status != SQLITE_DONE) {
    return ManifestDatabaseFailure{ManifestDatabaseError::Unreadable, sqlite3_errmsg(database)};
  }
  return visited;
}

// Escapes byte by byte: "/a b?" becomes "file:/a%20b%3F?mode=ro&immutable=1". Left bare, a "?" in
// a folder name would begin the parameters early.
std::string ManifestDatabase::immutableUri(const std::filesystem::path& path) {
  std::string uri = "file:";
  // Unsigned, so that a byte above 0x7F prints as two hexadecimal digits instead of a
  // sign-extended number.
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
                 c == '_' || c == '.' || c == '~';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      // Room for "%", two digits and the closing NUL.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri + "?mode=ro&immutable=1";
}

Result<ManifestDatabase, ManifestDatabaseFailure> ManifestDatabase::open(const std::filesystem::path& path) {
  // Look at the file first: SQLite must not be asked to open a folder, a FIFO or a link, and an
  // encrypted catalogue is told apart by its first bytes.
  auto file = ReadOnlyFile::open(path);
  if (!file) {
    auto kind =
        file.error() == FileReadError::NotFound ? ManifestDatabaseError::Missing : ManifestDatabaseError::Unreadable;
    return ManifestDatabaseFailure{kind, describe(file.error())};
  }
  auto head = file->readPrefix(kSqliteMagic.size());
  if (!head) return ManifestDatabaseFailure{ManifestDatabaseError::Unreadable, describe(head.error())};
  if (head->empty()) return ManifestDatabaseFailure{ManifestDatabaseError::NotADatabase, "the file is empty"};
  if (asText(*head) != kSqliteMagic) {
    return ManifestDatabaseFailure{ManifestDatabaseError::NotADatabase, "not an SQLite database"};
  }
  auto database = openUri(immutableUri(path), nullptr);
  if (database) database->path_ = path;
  return database;
}

Result<ManifestDatabase, ManifestDatabaseFailure> ManifestDatabase::openDescriptor(int descriptor) {
  char head[kSqliteMagic.size()];
  ssize_t got = -1;
  do {
    got = ::pread(descriptor, head, sizeof head, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return ManifestDatabaseFailure{ManifestDatabaseError::Unreadable, std::strerror(errno)};
  if (got == 0) return ManifestDatabaseFailure{ManifestDatabaseError::NotADatabase, "the file is empty"};
  if (std::string_view(head, static_cast<std::size_t>(got)) != kSqliteMagic) {
    return ManifestDatabaseFailure{ManifestDatabaseError::NotADatabase, "not an SQLite database"};
  }
  auto database =
      openUri("file:/proc/self/fd/" + std::to_string(descriptor) + "?mode=ro&immutable=1", descriptorDatabaseVfs());
  if (database) database->descriptor_ = descriptor;
  return database;
}

Result<ManifestDatabase, ManifestDatabaseFailure> ManifestDatabase::openedAgain() const {
  return descriptor_ >= 0 ? openDescriptor(descriptor_) : open(path_);
}

Result<ManifestDatabase, ManifestDatabaseFailure> ManifestDatabase::openUri(const std::string& uri, const char* vfs) {
  sqlite3* database = nullptr;
  int status = sqlite3_open_v2(uri.c_str(), &database, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs);
  if (status != SQLITE_OK) {
    // SQLite may hand back a connection even when opening fails. Its message is copied first,
    // because closing the connection frees it.
    std::string reason = database ? sqlite3_errmsg(database) : sqlite3_errstr(status);
    sqlite3_close(database);
    return ManifestDatabaseFailure{ManifestDatabaseError::Unreadable, std::move(reason)};
  }
  // The sort into catalogue order stays in memory rather than in a temporary file.
  sqlite3_exec(database, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
  return ManifestDatabase(database);
}

ManifestDatabase::ManifestDatabase(ManifestDatabase&& other) noexcept
    : database_(std::exchange(other.database_, nullptr)),
      path_(std::move(other.path_)),
      descriptor_(std::exchange(other.descriptor_, -1)) {}

ManifestDatabase& ManifestDatabase::operator=(ManifestDatabase&& other) noexcept {
  if (this != &other) {
    sqlite3_close(database_);
    database_ = std::exchange(other.database_, nullptr);
    path_ = std::move(other.path_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

ManifestDatabase::~ManifestDatabase() {
  sqlite3_close(database_);
}

Result<std::size_t, ManifestDatabaseFailure> ManifestDatabase::forEachRegularFile(
    const std::string& domain, const std::string& pathPrefix,
    const std::function<void(const ManifestDatabaseEntry&)>& visit) const {
  auto end = rangeEnd(pathPrefix);
  if (!end) {
    return ManifestDatabaseFailure{ManifestDatabaseError::NotADatabase, "no range of paths begins with that prefix"};
  }
  return visitRange(database_, domain, pathPrefix, *end, nullptr, visit);
}

Result<std::size_t, ManifestDatabaseFailure> ManifestDatabase::forEachRegularFileInRanges(
    const std::string& domain, const std::string& pathPrefix, std::size_t rows, std::size_t ranges,
    const std::function<void(const std::vector<std::size_t>& atMost)>& plan,
    const std::function<void(std::size_t range, const ManifestDatabaseEntry&)>& visit) const {
  auto end = rangeEnd(pathPrefix);
  if (!end) {
    return ManifestDatabaseFailure{ManifestDatabaseError::NotADatabase, "no range of paths begins with that prefix"};
  }
  ranges = std::clamp<std::size_t>(std::min(ranges, rows), 1, kMostRanges);
  // Each further range its own connection: a connection is used by one thread at a time.
  std::vector<ManifestDatabase> others;
  for (std::size_t range = 1; range < ranges; ++range) {
    auto another = openedAgain();
    if (!another) break;
    // Each range's rows are read once; only the index and the table's upper pages come back, and a
    // small cache holds them: the ranges together keep to about one connection's memory.
    sqlite3_exec(another->database_, "PRAGMA cache_size = -512", nullptr, nullptr, nullptr);
    others.push_back(std::move(*another));
  }
  ranges = others.size() + 1;
  // A catalogue without the table fails here as the one range would.
  {
    Statement check(database_, kRegularFilesQuery);
    if (!check.get()) return ManifestDatabaseFailure{ManifestDatabaseError::NotADatabase, sqlite3_errmsg(database_)};
  }
  auto connection = [&](std::size_t range) { return range == 0 ? database_ : others[range - 1].database_; };
  if (ranges == 1) {
    plan({rows});
    return visitRange(database_, domain, pathPrefix, *end, nullptr,
                      [&](const ManifestDatabaseEntry& entry) { visit(0, entry); });
  }

  // Where each range begins: the path at an evenly spaced row of the index, and how many rows hold
  // that very path; the first begins at the prefix, the last ends where the prefix's paths do. The
  // paths are the catalogue's, so they are bound as values, never written into the statement.
  std::vector<std::string> starts(ranges + 1);
  std::vector<std::size_t> offsets(ranges + 1, rows);
  std::vector<std::size_t> alike(ranges + 1, 0);
  // One byte each rather than a packed std::vector<bool>: each finder thread sets its own.
  std::vector<char> found(ranges + 1, 0);
  std::vector<std::optional<ManifestDatabaseFailure>> failures(ranges);
  starts[0] = pathPrefix;
  starts[ranges] = *end;
  offsets[0] = 0;
  {
    std::vector<std::jthread> finders;
    for (std::size_t range = 1; range < ranges; ++range) {
      offsets[range] = rows / ranges * range + std::min(range, rows % ranges);
      finders.emplace_back([&, range] {
        sqlite3* database = connection(range);
        Statement at(database,
                     "SELECT relativePath FROM Files WHERE relativePath >= ?1 AND relativePath < ?2 "
                     "ORDER BY relativePath LIMIT 1 OFFSET ?3");
        Statement same(database, "SELECT count(*) FROM Files WHERE relativePath = ?1");
        if (!at.get() || !same.get()) {
          failures[range] = ManifestDatabaseFailure{ManifestDatabaseError::NotADatabase, sqlite3_errmsg(database)};
          return;
        }
        bindText(at.get(), 1, pathPrefix);
        bindText(at.get(), 2, *end);
        sqlite3_bind_int64(at.get(), 3, static_cast<sqlite3_int64>(offsets[range]));
        const int status = sqlite3_step(at.get());
        if (status == SQLITE_DONE) {
          // Fewer rows than counted: this range and those after it begin at the end.
          starts[range] = *end;
          return;
        }
        if (status != SQLITE_ROW) {
          failures[range] = ManifestDatabaseFailure{ManifestDatabaseError::Unreadable, sqlite3_errmsg(database)};
          return;
        }
        starts[range] = std::string(columnView(at.get(), 0));
        bindText(same.get(), 1, starts[range]);
        if (sqlite3_step(same.get()) != SQLITE_ROW) {
          failures[range] = ManifestDatabaseFailure{ManifestDatabaseError::Unreadable, sqlite3_errmsg(database)};
          return;
        }
        alike[range] = static_cast<std::size_t>(std::max<sqlite3_int64>(sqlite3_column_int64(same.get(), 0), 1));
        found[range] = 1;
      });
    }
  }
  for (auto& failure : failures) {
    if (failure) return *failure;
  }
  // A range ends before the row its successor begins at, so it holds at most the rows up to that
  // offset; it begins at its path's first row, at most `alike - 1` rows before its own offset.
  std::vector<std::size_t> atMost(ranges, 0);
  for (std::size_t range = 0; range < ranges; ++range) {
    if (range > 0 && !found[range]) continue;
    const std::size_t upTo = range + 1 < ranges && found[range + 1] ? offsets[range + 1] : rows;
    const std::size_t from = range == 0 ? 0 : offsets[range] + 1 - std::min(alike[range], offsets[range] + 1);
    atMost[range] = upTo > from ? upTo - from : 0;
  }
  plan(atMost);

  std::vector<std::size_t> visited(ranges, 0);
  std::atomic<bool> stop = false;
  {
    std::vector<std::jthread> readers;
    for (std::size_t range = 0; range < ranges; ++range) {
      readers.emplace_back([&, range] {
        auto read = visitRange(connection(range), domain, starts[range], starts[range + 1], &stop,
                               [&](const ManifestDatabaseEntry& entry) { visit(range, entry); });
        if (read) {
          visited[range] = *read;
        } else {
          failures[range] = read.error();
          stop = true;
        }
      });
    }
  }
  for (auto& failure : failures) {
    if (failure) return *failure;
  }
  std::size_t total = 0;
  for (std::size_t count : visited) total += count;
  return total;
}

bool ManifestDatabase::hasPathIndex() const {
  // An index whose first column is the path, compared byte for byte as the reads compare it: one
  // with another collation, or none, would leave SQLite to scan the whole table for each count,
  // each range's start and each range.
  Statement statement(database_,
                      "SELECT 1 FROM pragma_index_list('Files') AS list, pragma_index_xinfo(list.name) AS info "
                      "WHERE list.partial = 0 AND info.seqno = 0 AND info.name = 'relativePath' "
                      "AND info.coll = 'BINARY' LIMIT 1");
  return statement.get() && sqlite3_step(statement.get()) == SQLITE_ROW;
}

std::optional<std::size_t> ManifestDatabase::rowsUnderAtMost(const std::string& pathPrefix) const {
  auto end = rangeEnd(pathPrefix);
  if (!end || !hasPathIndex()) return std::nullopt;
  Statement statement(database_, "SELECT count(*) FROM Files WHERE relativePath >= ?1 AND relativePath < ?2");
  if (!statement.get()) return std::nullopt;
  bindText(statement.get(), 1, pathPrefix);
  bindText(statement.get(), 2, *end);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return std::nullopt;
  const sqlite3_int64 count = sqlite3_column_int64(statement.get(), 0);
  if (count < 0) return std::nullopt;
  return static_cast<std::size_t>(count);
}

Result<std::vector<ManifestDatabaseRow>, ManifestDatabaseFailure> ManifestDatabase::regularFiles(
    const std::string& domain, const std::string& pathPrefix) const {
  std::vector<ManifestDatabaseRow> rows;
  std::vector<std::int64_t> rowids;
  auto visited = forEachRegularFile(domain, pathPrefix, [&](const ManifestDatabaseEntry& entry) {
    ManifestDatabaseRow row;
    row.fileID = std::string(entry.fileID);
    // The query compares the domain as bytes: the row's is the one asked for.
    row.domain = domain;
    row.relativePath = std::string(entry.relativePath);
    row.file = BackedUpFileRecord::of(entry.file);
    rows.push_back(std::move(row));
    rowids.push_back(entry.rowid);
  });
  if (!visited) return visited.error();
  putInRowidOrder(rows, rowids);
  return rows;
}

}  // namespace fotolode
