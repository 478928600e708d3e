#include "formats/ManifestDatabase.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <utility>

#include <unistd.h>

#include <sqlite3.h>

#include "formats/DescriptorDatabaseVfs.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};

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

std::string columnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (!text) return {};
  return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

// The rows in the order of their rowids (which are unique), moved in place: a permutation
// followed cycle by cycle, so that no second list of rows is ever held.
void inCatalogueOrder(std::vector<ManifestDatabaseRow>& rows, const std::vector<sqlite3_int64>& rowids) {
  if (std::is_sorted(rowids.begin(), rowids.end())) return;
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rowids[a] < rowids[b]; });
  // order[i] is the row that belongs at i.
  for (std::size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    ManifestDatabaseRow held = std::move(rows[start]);
    std::size_t at = start;
    while (order[at] != start) {
      const std::size_t from = order[at];
      rows[at] = std::move(rows[from]);
      order[at] = at;
      at = from;
    }
    rows[at] = std::move(held);
    order[at] = at;
  }
}

}  // namespace

std::string ManifestDatabase::immutableUri(const std::filesystem::path& path) {
  std::string uri = "file:";
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
                 c == '_' || c == '.' || c == '~';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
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
  return openUri(immutableUri(path), nullptr);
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
  return openUri("file:/proc/self/fd/" + std::to_string(descriptor) + "?mode=ro&immutable=1", descriptorDatabaseVfs());
}

Result<ManifestDatabase, ManifestDatabaseFailure> ManifestDatabase::openUri(const std::string& uri, const char* vfs) {
  sqlite3* database = nullptr;
  int status = sqlite3_open_v2(uri.c_str(), &database, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, vfs);
  if (status != SQLITE_OK) {
    std::string reason = database ? sqlite3_errmsg(database) : sqlite3_errstr(status);
    sqlite3_close(database);
    return ManifestDatabaseFailure{ManifestDatabaseError::Unreadable, std::move(reason)};
  }
  // The sort into catalogue order stays in memory rather than in a temporary file.
  sqlite3_exec(database, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
  return ManifestDatabase(database);
}

ManifestDatabase::ManifestDatabase(ManifestDatabase&& other) noexcept
    : database_(std::exchange(other.database_, nullptr)) {}

ManifestDatabase& ManifestDatabase::operator=(ManifestDatabase&& other) noexcept {
  if (this != &other) {
    sqlite3_close(database_);
    database_ = std::exchange(other.database_, nullptr);
  }
  return *this;
}

ManifestDatabase::~ManifestDatabase() {
  sqlite3_close(database_);
}

Result<std::vector<ManifestDatabaseRow>, ManifestDatabaseFailure> ManifestDatabase::regularFiles(
    const std::string& domain, const std::string& pathPrefix) const {
  // Flags 1 is a regular file. The prefix is a range of the path index, compared as bytes (LIKE
  // would ignore case and read wildcards out of the prefix); the unary "+" keeps SQLite, which has
  // no statistics for these files, from walking the far larger flags or domain index instead.
  std::string end = pathPrefix;
  if (end.empty() || static_cast<unsigned char>(end.back()) == 0xFF) {
    return ManifestDatabaseFailure{ManifestDatabaseError::NotADatabase, "no range of paths begins with that prefix"};
  }
  end.back() = static_cast<char>(end.back() + 1);
  Statement statement(database_, kRegularFilesQuery);
  // A database without the Files table, or bytes behind a valid header that are no database.
  if (!statement.get()) return ManifestDatabaseFailure{ManifestDatabaseError::NotADatabase, sqlite3_errmsg(database_)};
  sqlite3_bind_text(statement.get(), 1, domain.data(), static_cast<int>(domain.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(statement.get(), 2, pathPrefix.data(), static_cast<int>(pathPrefix.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(statement.get(), 3, end.data(), static_cast<int>(end.size()), SQLITE_TRANSIENT);

  std::vector<ManifestDatabaseRow> rows;
  std::vector<sqlite3_int64> rowids;
  int status = SQLITE_ROW;
  while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {
    ManifestDatabaseRow row;
    row.fileID = columnText(statement.get(), 0);
    if (!isDigest(row.fileID)) continue;
    row.domain = columnText(statement.get(), 1);
    row.relativePath = columnText(statement.get(), 2);
    const void* blob = sqlite3_column_blob(statement.get(), 3);
    auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), 3));
    auto file = BackedUpFileRecord::decode(ByteView(static_cast<const std::byte*>(blob), blob ? length : 0));
    if (!file) continue;
    row.file = std::move(*file);
    rows.push_back(std::move(row));
    rowids.push_back(sqlite3_column_int64(statement.get(), 4));
  }
  if (status != SQLITE_DONE) {
    return ManifestDatabaseFailure{ManifestDatabaseError::Unreadable, sqlite3_errmsg(database_)};
  }
  inCatalogueOrder(rows, rowids);
  return rows;
}

}  // namespace fotolode
