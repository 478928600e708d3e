#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "formats/iOS5MBDBReader.h"

// Whatever the bytes, the pass ends, moves only forward and reads nothing outside the buffer (the
// sanitizers see to that), and every record answers every one of its keys.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto folder = std::make_shared<const std::filesystem::path>("/backup");
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  fotolode::iOS5MBDBReader reader(fotolode::Bytes(bytes, bytes + size));
  std::size_t records = 0;
  std::uint64_t position = reader.position();
  while (auto record = reader.nextEntry()) {
    if (reader.position() <= position || reader.position() > size) std::abort();
    position = reader.position();
    // Every record takes at least 50 bytes.
    if (++records * 50 > size) std::abort();
    for (const auto& key : record->keys()) {
      if (!record->value(key)) std::abort();
    }
    record->setBackupFolder(folder);
    if (record->filename()->size() != 40) std::abort();
    (void)record->uniquePath();
  }
  if (reader.nextEntry()) std::abort();

  // A pass that keeps one domain gives that domain's records of the full pass, in its order, and
  // ends the same way. The domain is the first record's, or the one photos are kept in.
  fotolode::iOS5MBDBReader full(fotolode::Bytes(bytes, bytes + size));
  auto first = full.nextEntry();
  const std::string domain = first ? first->domain() : std::string("CameraRollDomain");
  fotolode::iOS5MBDBReader everything(fotolode::Bytes(bytes, bytes + size));
  fotolode::iOS5MBDBReader kept(fotolode::Bytes(bytes, bytes + size));
  while (auto record = everything.nextEntry()) {
    if (record->domain() != domain) continue;
    auto same = kept.nextEntryOfDomain(domain);
    if (!same || same->path() != record->path() || kept.position() != everything.position()) std::abort();
  }
  if (kept.nextEntryOfDomain(domain)) std::abort();
  if (kept.outcome().status != everything.outcome().status || kept.outcome().reason != everything.outcome().reason) {
    std::abort();
  }

  // Read through a small window, wherever its edges fall and however few bytes each read gives,
  // both passes give what they give over the whole buffer, at the same positions, ending the same.
  if (size < fotolode::iOS5MBDBReader::kHeaderSize) return 0;
  const std::size_t window = 1 + (size > 6 ? data[5] % 97 : 0);
  const std::size_t perRead = 1 + (size > 4 ? data[4] % 13 : 0);
  fotolode::iOS5MBDBReader::Source source = [data, size, perRead](std::byte* into, std::size_t count,
                                                                  std::uint64_t offset) -> std::optional<std::size_t> {
    if (offset >= size) return std::size_t{0};
    const std::size_t given = std::min({count, perRead, size - static_cast<std::size_t>(offset)});
    std::memcpy(into, data + offset, given);
    return given;
  };
  for (bool oneDomain : {false, true}) {
    fotolode::iOS5MBDBReader whole(fotolode::Bytes(bytes, bytes + size));
    auto streamed = fotolode::iOS5MBDBReader::streamed(source, {}, window);
    if (!streamed) continue;  // a buffer that does not begin with the magic
    while (true) {
      auto expected = oneDomain ? whole.nextEntryOfDomain(domain) : whole.nextEntry();
      auto got = oneDomain ? streamed->nextEntryOfDomain(domain) : streamed->nextEntry();
      if (bool(expected) != bool(got) || whole.position() != streamed->position()) std::abort();
      if (!expected) break;
      if (got->path() != expected->path() || got->domain() != expected->domain() || got->keys() != expected->keys()) {
        std::abort();
      }
    }
    if (streamed->outcome().status != whole.outcome().status || streamed->outcome().reason != whole.outcome().reason) {
      std::abort();
    }
  }
  return 0;
}
