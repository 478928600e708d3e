#include "formats/ManifestDatabase.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <unistd.h>

#include <sqlite3.h>

#include "formats/DescriptorDatabaseVfs.h"
#include "formats/RowidOrder.h"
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

Result<std::size_t, ManifestDatabaseFailure> ManifestDatabase::forEachRegularFile(
    const std::string& domain, const std::string& pathPrefix,
    const std::function<void(const ManifestDatabaseEntry&)>& visit) const {
  // Flags 1 is a regular file. The prefix is a range of the path index, compared as bytes (LIKE
  // would ignore case and read wildcards out of the prefix); the unary "+" keeps SQLite, which has
  // no statistics for these files, from walking the far larger flags or domain index instead.
  auto end = rangeEnd(pathPrefix);
  if (!end) {
    return ManifestDatabaseFailure{ManifestDatabaseError::NotADatabase, "no range of paths begins with that prefix"};
  }
  Statement statement(database_, kRegularFilesQuery);
  // A database without the Files table, or bytes behind a valid header that are no database.
  if (!statement.get()) return ManifestDatabaseFailure{ManifestDatabaseError::NotADatabase, sqlite3_errmsg(database_)};
  sqlite3_bind_text(statement.get(), 1, domain.data(), static_cast<int>(domain.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(statement.get(), 2, pathPrefix.data(), static_cast<int>(pathPrefix.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(statement.get(), 3, end->data(), static_cast<int>(end->size()), SQLITE_TRANSIENT);

  std::size_t visited = 0;
  int status = SQLITE_ROW;
  while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) {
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
    return ManifestDatabaseFailure{ManifestDatabaseError::Unreadable, sqlite3_errmsg(database_)};
  }
  return visited;
}

std::optional<std::size_t> ManifestDatabase::rowsUnderAtMost(const std::string& pathPrefix) const {
  auto end = rangeEnd(pathPrefix);
  if (!end) return std::nullopt;
  Statement statement(database_, "SELECT count(*) FROM Files WHERE relativePath >= ?1 AND relativePath < ?2");
  if (!statement.get()) return std::nullopt;
  sqlite3_bind_text(statement.get(), 1, pathPrefix.data(), static_cast<int>(pathPrefix.size()), SQLITE_TRANSIENT);
  sqlite3_bind_text(statement.get(), 2, end->data(), static_cast<int>(end->size()), SQLITE_TRANSIENT);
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
    row.file.size = entry.file.size;
    row.file.lastModified = entry.file.lastModified;
    row.file.birth = entry.file.birth;
    row.file.mode = entry.file.mode;
    row.file.protectionClass = entry.file.protectionClass;
    if (entry.file.relativePath) row.file.relativePath = std::string(*entry.file.relativePath);
    row.file.hasEncryptionKey = entry.file.hasEncryptionKey;
    row.file.encryptionKey = Bytes(entry.file.encryptionKey.begin(), entry.file.encryptionKey.end());
    rows.push_back(std::move(row));
    rowids.push_back(entry.rowid);
  });
  if (!visited) return visited.error();
  putInRowidOrder(rows, rowids);
  return rows;
}

}  // namespace fotolode
