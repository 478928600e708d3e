#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "formats/LegacyManifest.h"
#include "formats/iOS2Decoder.h"
#include "formats/iOS3Decoder.h"

// The iOS 2 and iOS 3 decoders, run for real over a backup folder written from the input. The input
// is up to three parts split by kSeparator: manifest.plist, then what every key's mdinfo file holds
// (and its mddata file), then what its mdbackup file holds. A part left out repeats the last one, so
// a single property list is read as every file of the layout. Every other key gets an mdinfo file and
// the rest an mdbackup file, so the iOS 2 decoder takes both of its roads.
namespace {

using namespace fotolode;

constexpr std::string_view kSeparator = "\n--fotolode-part--\n";
constexpr std::size_t kMostKeysWritten = 8;

std::vector<std::string_view> parts(std::string_view input) {
  std::vector<std::string_view> out;
  while (out.size() < 2) {
    auto at = input.find(kSeparator);
    if (at == std::string_view::npos) break;
    out.push_back(input.substr(0, at));
    input.remove_prefix(at + kSeparator.size());
  }
  out.push_back(input);
  while (out.size() < 3) out.push_back(out.back());
  return out;
}

void write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

const std::filesystem::path& backupFolder() {
  // Never destroyed, so that the exit handler that removes the folder can still name it.
  static const std::filesystem::path* folder = [] {
    std::filesystem::path base = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm")
                                                                     : std::filesystem::temp_directory_path();
    return new std::filesystem::path(base / ("fotolode-fuzz-legacy-" + std::to_string(::getpid())));
  }();
  static const bool cleansUp = [] {
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*folder, ignored);
    });
    return true;
  }();
  (void)cleansUp;
  return *folder;
}

template <typename Decoder>
void decode(const std::filesystem::path& folder) {
  Decoder decoder(folder);
  decoder.loadContents();
  (void)decoder.encrypted();
  for (const std::string& path : decoder.imageFilePaths()) {
    if (!std::string_view(path).starts_with(folder.string())) std::abort();
    (void)decoder.dataForFileAtPath(path);
    (void)decoder.dateForFileAtPath(path);
    (void)decoder.sizeOfFileAtPath(path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = parts(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::filesystem::path& folder = backupFolder();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);

  write(folder / "manifest.plist", input[0]);
  // The keys the decoders will look for, as they see them; the manifest parse is theirs as well.
  LegacyManifest manifest = LegacyManifest::parse(asBytes(input[0]));
  std::size_t written = 0;
  for (const char* domain : {"MediaDomain", "HomeDomain"}) {
    for (const LegacyManifest::Entry& entry : manifest.entriesOfDomain(domain)) {
      if (written == kMostKeysWritten) break;
      if (written++ % 2 == 0) {
        write(folder / (*entry.key + ".mdinfo"), input[1]);
        write(folder / (*entry.key + ".mddata"), input[1]);
      } else {
        write(folder / (*entry.key + ".mdbackup"), input[2]);
      }
    }
  }

  decode<iOS3Decoder>(folder);
  decode<iOS2Decoder>(folder);
  return 0;
}
