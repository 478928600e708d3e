#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "formats/DecryptingFile.h"

// An encrypted photo file as an unlocked backup's export streams it: the first 2 bytes choose the
// catalogue's size near the file's, the rest is the file. Whatever the bytes, a stream that ends
// well has given exactly the catalogue's size.
namespace {

// The one file each input is written to, removed when the fuzzer ends.
struct ScratchFile {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("fotolode-fuzz-decrypting-" + std::to_string(::getpid()));
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const ScratchFile scratch;
  const std::filesystem::path& file = scratch.path;
  const std::size_t content = size - 2;
  // Within 32 bytes either side of the file's size, where the size checks decide.
  const std::size_t below = static_cast<std::size_t>((data[0] | (data[1] << 8)) % 64);
  const std::uint64_t plainSize = content + 32 > below ? content + 32 - below : 0;
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(content));
  auto opened = fotolode::ReadOnlyFile::open(file);
  if (!opened) return 0;
  fotolode::SecureBytes key(32);
  auto stream = fotolode::DecryptingFile::create(std::move(*opened), key, plainSize);
  if (!stream) std::abort();
  std::uint64_t total = 0;
  for (;;) {
    auto piece = stream->next();
    if (!piece) return 0;
    if (piece->empty()) break;
    if (piece->size() > fotolode::DecryptingFile::kChunk) std::abort();
    total += piece->size();
  }
  if (total != plainSize) std::abort();
  return 0;
}
