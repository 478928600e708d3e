/*
 * Serves reads at any offset from content that may itself only run forward. Files and bytes in
 * memory are read directly, while readStream keeps the stream's latest piece and pulls on until it
 * covers the offset, rewinding for an earlier one. The count of pulled bytes carries on across
 * rewinds, and a failed stream stays failed.
 */
#include "items/MediaContentReader.h"

#include <algorithm>
#include <cstring>

namespace fotolode {

MediaContentReader::MediaContentReader(MediaContent content, std::optional<std::uint64_t> streamSize,
                                       std::uint64_t largestPulled)
    : content_(std::move(content)), streamSize_(streamSize), largestPulled_(largestPulled) {}

bool MediaContentReader::valid() const {
  if (const auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content_)) return *stream != nullptr;
  return !std::holds_alternative<std::monostate>(content_);
}

std::optional<std::uint64_t> MediaContentReader::size() const {
  if (const auto* file = std::get_if<ReadOnlyFile>(&content_)) return file->size();
  if (const auto* bytes = std::get_if<Bytes>(&content_)) return bytes->size();
  if (std::holds_alternative<std::unique_ptr<ByteStream>>(content_)) return streamSize_;
  return std::nullopt;
}

std::optional<std::size_t> MediaContentReader::read(std::uint64_t offset, std::byte* into, std::size_t count) {
  if (count == 0) return 0;
  if (const auto* file = std::get_if<ReadOnlyFile>(&content_)) return file->readAt(into, count, offset);
  if (const auto* bytes = std::get_if<Bytes>(&content_)) {
    // Also keeps the subtraction below from wrapping around.
    if (offset >= bytes->size()) return 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes->size() - offset));
    std::memcpy(into, bytes->data() + offset, wanted);
    return wanted;
  }
  if (std::holds_alternative<std::unique_ptr<ByteStream>>(content_)) return readStream(offset, into, count);
  return std::nullopt;
}

std::optional<std::size_t> MediaContentReader::readStream(std::uint64_t offset, std::byte* into, std::size_t count) {
  auto& stream = std::get<std::unique_ptr<ByteStream>>(content_);
  if (!stream || failed_) return std::nullopt;
  if (offset < pieceStart_) {
    // Behind the current piece: only a new pass from the start reaches it.
    if (!stream->rewind()) {
      failed_ = true;
      return std::nullopt;
    }
    piece_ = {};
    pieceStart_ = 0;
    // Without this reset, the loop below would pull nothing after an earlier pass had reached the
    // end.
    ended_ = false;
  }
  // With pieces of 100 bytes, a read at 250 pulls three: the third starts at 200 and the read
  // begins 50 bytes into it.
  while (!ended_ && offset >= pieceStart_ + piece_.size()) {
    pieceStart_ += piece_.size();
    piece_ = {};
    // Tested before each pull, so the total can pass the limit by part of one piece.
    if (pulled_ > largestPulled_) {
      failed_ = true;
      return std::nullopt;
    }
    auto next = stream->next();
    if (!next) {
      failed_ = true;
      return std::nullopt;
    }
    if (next->empty()) {
      ended_ = true;
      break;
    }
    piece_ = *next;
    pulled_ += piece_.size();
  }
  if (offset >= pieceStart_ + piece_.size()) return 0;
  const auto within = static_cast<std::size_t>(offset - pieceStart_);
  // A read stops at the piece's edge, so fewer bytes than asked do not mean the end: a caller
  // reads on until it gets 0.
  const std::size_t wanted = std::min(count, piece_.size() - within);
  std::memcpy(into, piece_.data() + within, wanted);
  return wanted;
}

}  // namespace fotolode
