#include "formats/DecryptingFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

namespace fotolode {
namespace {

constexpr std::size_t kBlock = 16;
// The block held back, a chunk, and the room the cipher asks for past a chunk decrypted in place.
constexpr std::size_t kBufferSize = kBlock + DecryptingFile::kChunk + kBlock;

}  // namespace

std::unique_ptr<DecryptingFile> DecryptingFile::create(ReadOnlyFile file, const SecureBytes& key,
                                                       std::uint64_t plainSize) {
  auto decryptor = ContentDecryptor::create(key);
  if (!decryptor) return nullptr;
  return std::unique_ptr<DecryptingFile>(
      new DecryptingFile(std::move(file), SecureBytes(key.view()), std::move(*decryptor), plainSize));
}

DecryptingFile::DecryptingFile(ReadOnlyFile file, SecureBytes key, ContentDecryptor decryptor, std::uint64_t plainSize)
    : file_(std::move(file)),
      key_(std::move(key)),
      decryptor_(std::move(decryptor)),
      plainSize_(plainSize),
      buffer_(std::make_unique<std::byte[]>(kBufferSize)) {}

bool DecryptingFile::rewind() {
  auto decryptor = ContentDecryptor::create(key_);
  if (!decryptor) return false;
  decryptor_ = std::move(*decryptor);
  offset_ = 0;
  handedOut_ = 0;
  checked_ = false;
  ended_ = false;
  return true;
}

Result<ByteView, StreamFailure> DecryptingFile::fail(std::string reason, int error) {
  ended_ = true;
  return StreamFailure{error, std::move(reason)};
}

Result<ByteView, StreamFailure> DecryptingFile::next() {
  if (ended_) return ByteView{};
  const std::uint64_t size = file_.size();
  if (!checked_) {
    // Checked before any work: a file cut short or grown is found without decrypting it.
    if (size == 0) return fail("the encrypted file is empty");
    if (size % kBlock != 0) {
      return fail("the encrypted file's " + std::to_string(size) + " bytes are not whole blocks of 16");
    }
    if (plainSize_ >= size || size - plainSize_ > kBlock) {
      return fail("the encrypted file's " + std::to_string(size) + " bytes cannot hold the catalogue's " +
                  std::to_string(plainSize_));
    }
    checked_ = true;
  }
  // A chunk of whole blocks may hand out nothing (only the block held back): read on until a
  // piece has bytes, or the file ends.
  while (offset_ < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size - offset_, kChunk));
    std::byte* chunk = buffer_.get() + kBlock;
    std::size_t got = 0;
    while (got < want) {
      ssize_t read = ::pread(file_.descriptor(), chunk + got, want - got, static_cast<off_t>(offset_ + got));
      if (read < 0) {
        if (errno == EINTR) continue;
        int error = errno;
        return fail("the encrypted file cannot be read: " + std::string(std::strerror(error)), error);
      }
      if (read == 0) return fail("the encrypted file ended before its " + std::to_string(size) + " bytes");
      got += static_cast<std::size_t>(read);
    }
    // The first chunk decrypts onto itself; later ones just after the block held back before them.
    std::byte* plain = offset_ == 0 ? chunk : buffer_.get();
    auto written = decryptor_.update(ByteView(chunk, want), std::span<std::byte>(plain, want + kBlock));
    if (!written) return fail(written.error().reason);
    offset_ += want;
    if (*written == 0) continue;
    handedOut_ += *written;
    return ByteView(plain, *written);
  }
  auto last = decryptor_.finish();
  if (!last) return fail(last.error().reason);
  if (handedOut_ + last->size() != plainSize_) {
    return fail("the decrypted file holds " + std::to_string(handedOut_ + last->size()) +
                " bytes, the catalogue says " + std::to_string(plainSize_));
  }
  ended_ = true;
  handedOut_ += last->size();
  std::copy(last->begin(), last->end(), buffer_.get());
  return ByteView(buffer_.get(), last->size());
}

}  // namespace fotolode
