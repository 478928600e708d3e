#include "items/SkipExistingStage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <unistd.h>

#include "items/ExportWriter.h"
#include "items/ItemMessages.h"
#include "platform/ReadOnlyFile.h"

namespace fotolode {
namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

// Reads exactly `count` bytes at `offset`, or fewer only at the end of the file.
bool readAt(int fd, std::byte* into, std::size_t count, std::uint64_t offset, std::size_t& got) {
  got = 0;
  while (got < count) {
    ssize_t read = ::pread(fd, into + got, count - got, static_cast<off_t>(offset + got));
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return false;
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  return true;
}

// Whether the candidate's bytes from `offset` on begin with `bytes`.
bool matchesAt(const ReadOnlyFile& candidate, ByteView bytes, std::uint64_t offset, std::byte* buffer) {
  for (std::size_t done = 0; done < bytes.size();) {
    std::size_t chunk = std::min(kChunk, bytes.size() - done);
    std::size_t got = 0;
    if (!readAt(candidate.descriptor(), buffer, chunk, offset + done, got) || got != chunk) return false;
    if (std::memcmp(buffer, bytes.data() + done, chunk) != 0) return false;
    done += chunk;
  }
  return true;
}

// Whether `candidate` holds exactly the piece's bytes. A stream is read through and started
// again, so the writer still gets all of it; `rewound` is false where it could not be.
bool sameBytes(MediaContent& content, const ReadOnlyFile& candidate, bool& rewound) {
  auto buffer = std::make_unique<std::byte[]>(kChunk);
  if (auto* bytes = std::get_if<Bytes>(&content)) {
    return bytes->size() == candidate.size() && matchesAt(candidate, *bytes, 0, buffer.get());
  }
  if (auto* file = std::get_if<ReadOnlyFile>(&content)) {
    if (file->size() != candidate.size()) return false;
    auto theirs = std::make_unique<std::byte[]>(kChunk);
    for (std::uint64_t offset = 0; offset < file->size();) {
      std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, file->size() - offset));
      std::size_t got = 0;
      if (!readAt(file->descriptor(), theirs.get(), chunk, offset, got) || got != chunk) return false;
      if (!matchesAt(candidate, ByteView(theirs.get(), chunk), offset, buffer.get())) return false;
      offset += chunk;
    }
    return true;
  }
  auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content);
  if (!stream || !*stream) return false;
  std::uint64_t offset = 0;
  bool same = true;
  while (same) {
    auto piece = (*stream)->next();
    if (!piece) {
      same = false;
      break;
    }
    if (piece->empty()) break;
    same = offset + piece->size() <= candidate.size() && matchesAt(candidate, *piece, offset, buffer.get());
    offset += piece->size();
  }
  same = same && offset == candidate.size();
  rewound = (*stream)->rewind();
  return same;
}

}  // namespace

Result<ExportPiece, ExportError> SkipExistingStage::apply(const ImageItem&, ExportPiece piece) const {
  if (!ExportWriter::isPlainFileName(piece.fileName)) return piece;
  const std::filesystem::path folder = piece.destination / piece.subFolder;
  for (int number = 0; number <= ExportWriter::kNumberedNames; ++number) {
    std::string name = number == 0 ? piece.fileName : ExportWriter::numberedName(piece.fileName, number);
    auto candidate = ReadOnlyFile::open(folder / name);
    if (!candidate) continue;
    bool rewound = true;
    bool same = sameBytes(piece.content, *candidate, rewound);
    // Read once already, a stream that cannot start again would leave the writer a part of it.
    if (!rewound)
      return ExportError::described(ExportFailure::Io, EIO,
                                    TranslatableText(item_messages::kNotReadAgain, {piece.fileName}));
    if (same) {
      piece.existing = (piece.subFolder / name).generic_string();
      return piece;
    }
  }
  return piece;
}

}  // namespace fotolode
