#include "catalogue/DeviceLibrary.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "catalogue/BackupModel.h"
#include "catalogue/ContentDigest.h"
#include "catalogue/DigestCache.h"
#include "items/ImageItem.h"
#include "platform/HelperThreads.h"

namespace fotolode {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// What identifies one item of one backup.
struct Facts {
  const ImageItem* item = nullptr;
  // None where the library gives none (or an empty one).
  const std::string* uuid = nullptr;
  std::optional<std::uint64_t> size;
  std::optional<ContentSha256> digest;
  bool needsDigest = false;
  bool digestIsNew = false;
};

struct Merged {
  BackupModel* backup = nullptr;
  bool cacheable = false;
  std::vector<Facts> facts;
};

TimePoint dateOf(const BackupModel& backup) {
  return backup.date().value_or(TimePoint::min());
}

bool readable(LoadStatus status) {
  return status == LoadStatus::Complete || status == LoadStatus::Truncated;
}

// An item needs its digest where some item of another backup has its size and the two do not
// both carry a library identity. Items of one size are found by sorting, not by a map of groups.
void markDigestsNeeded(std::vector<Merged>& merged) {
  struct Member {
    std::uint64_t size;
    std::size_t backup;
    std::size_t index;
  };
  std::vector<Member> members;
  for (std::size_t b = 0; b < merged.size(); ++b) {
    for (std::size_t i = 0; i < merged[b].facts.size(); ++i) {
      if (const auto& size = merged[b].facts[i].size) members.push_back({*size, b, i});
    }
  }
  std::sort(members.begin(), members.end(),
            [](const Member& a, const Member& b) { return a.size != b.size ? a.size < b.size : a.backup < b.backup; });
  // For each backup within a run of one size: how many of its items, and how many without identity.
  std::vector<std::pair<std::size_t, std::size_t>> counts(merged.size());
  for (std::size_t start = 0; start < members.size();) {
    std::size_t end = start;
    while (end < members.size() && members[end].size == members[start].size) ++end;
    // Sorted by backup within the run: one backup alone has nothing to compare with.
    if (members[start].backup != members[end - 1].backup) {
      std::size_t without = 0;
      for (std::size_t m = start; m < end; ++m) {
        auto& count = counts[members[m].backup];
        ++count.first;
        if (!merged[members[m].backup].facts[members[m].index].uuid) {
          ++count.second;
          ++without;
        }
      }
      for (std::size_t m = start; m < end; ++m) {
        Facts& facts = merged[members[m].backup].facts[members[m].index];
        const auto& own = counts[members[m].backup];
        const std::size_t others = (end - start) - own.first;
        const std::size_t othersWithout = without - own.second;
        facts.needsDigest = facts.uuid ? othersWithout > 0 : others > 0;
      }
      for (std::size_t m = start; m < end; ++m) counts[members[m].backup] = {0, 0};
    }
    start = end;
  }
}

// Bytes compared by their size and digest; the digest's first bytes hash it well enough.
struct BytesKey {
  std::uint64_t size;
  ContentSha256 digest;
  bool operator==(const BytesKey&) const = default;
};

struct BytesKeyHash {
  std::size_t operator()(const BytesKey& key) const {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) head = (head << 8) | key.digest[i];
    return static_cast<std::size_t>(head ^ (key.size * 0x9E3779B97F4A7C15ull));
  }
};

}  // namespace

std::size_t DeviceLibrary::onlyInOlderBackupsCount() const {
  return static_cast<std::size_t>(
      std::count_if(photos_.begin(), photos_.end(), [](const Photo& photo) { return !photo.inNewestBackup; }));
}

Result<DeviceLibrary, DeviceLibraryFailure> DeviceLibrary::merge(std::vector<BackupModel*> backups,
                                                                 const Options& options, const std::stop_token& stop) {
  std::erase(backups, nullptr);
  std::sort(backups.begin(), backups.end());
  backups.erase(std::unique(backups.begin(), backups.end()), backups.end());
  // As the catalogue orders a device's backups: the newest first, then by folder.
  std::stable_sort(backups.begin(), backups.end(), [](const BackupModel* a, const BackupModel* b) {
    if (dateOf(*a) != dateOf(*b)) return dateOf(*a) > dateOf(*b);
    return a->path() < b->path();
  });

  DeviceLibrary library;
  std::vector<Merged> merged;
  for (BackupModel* backup : backups) {
    if (stop.stop_requested()) return DeviceLibraryFailure::Cancelled;
    // The backup's own load, as selecting it would run it; nothing is read twice.
    (void)backup->loadAndWait();
    backup->readCaptureTimes();
    if (!readable(backup->loadOutcome().status) && backup->loadOutcome().status != LoadStatus::Encrypted) {
      library.leftOut_.push_back({backup, LeftOutReason::CatalogueUnreadable});
      continue;
    }
    const bool encrypted = backup->encrypted();
    if (encrypted && !backup->unlocked()) {
      library.leftOut_.push_back({backup, LeftOutReason::Locked});
      continue;
    }
    Merged entry;
    entry.backup = backup;
    entry.cacheable = !encrypted && options.cacheFolder.has_value();
    for (const auto& item : backup->imageItems()) {
      Facts facts;
      facts.item = item.get();
      const auto& uuid = item->record().libraryUuid;
      if (uuid && !uuid->empty()) facts.uuid = &*uuid;
      entry.facts.push_back(facts);
    }
    merged.push_back(std::move(entry));
    library.backups_.push_back(backup);
  }

  // Bytes are only compared where an identity is missing somewhere: a device whose backups all
  // have libraries merges on identities alone, reading no photo and asking no size.
  bool someWithoutIdentity = false;
  for (const Merged& entry : merged) {
    for (const Facts& facts : entry.facts) someWithoutIdentity = someWithoutIdentity || !facts.uuid;
  }
  if (merged.size() > 1 && someWithoutIdentity) {
    for (Merged& entry : merged) {
      auto media = entry.backup->media();
      std::optional<ContentFolders> folders;
      for (Facts& facts : entry.facts) {
        facts.size = facts.item->record().size;
        if (facts.size || !media) continue;
        if (!folders) folders.emplace(media->contentFolders());
        facts.size = media->sizeOf(facts.item->record(), *folders);
      }
    }
    markDigestsNeeded(merged);
  }

  // Digests kept from before, for the photos whose path and size they name.
  std::optional<DigestCache> cache;
  if (options.cacheFolder) cache.emplace(*options.cacheFolder);
  std::vector<std::pair<std::size_t, std::size_t>> work;
  std::vector<std::optional<DigestCacheFile>> kept(merged.size());
  for (std::size_t b = 0; b < merged.size(); ++b) {
    Merged& entry = merged[b];
    bool anyNeeded = std::any_of(entry.facts.begin(), entry.facts.end(), [](const Facts& f) { return f.needsDigest; });
    if (!anyNeeded) continue;
    std::unordered_map<std::string_view, const DigestCacheFile::Entry*> byPath;
    if (entry.cacheable) {
      kept[b] = cache->load(*entry.backup);
      if (kept[b]) {
        for (const auto& cached : kept[b]->entries) byPath.emplace(cached.uniquePath, &cached);
      }
    }
    for (std::size_t i = 0; i < entry.facts.size(); ++i) {
      Facts& facts = entry.facts[i];
      if (!facts.needsDigest) continue;
      auto found = byPath.find(facts.item->path());
      if (found != byPath.end() && found->second->size == *facts.size) {
        facts.digest = found->second->digest;
        ++library.reading_.digestsFromCache;
      } else {
        work.emplace_back(b, i);
      }
    }
  }

  if (!work.empty()) {
    unsigned threads = options.digestThreads;
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, work.size()));
    std::atomic<std::size_t> next{0};
    auto digestSome = [&] {
      for (std::size_t n = next++; n < work.size() && !stop.stop_requested(); n = next++) {
        Facts& facts = merged[work[n].first].facts[work[n].second];
        facts.digest = contentDigest(facts.item->open(), stop);
        facts.digestIsNew = facts.digest.has_value();
      }
    };
    // This thread is one of the readers.
    runWithHelpers(threads - 1, digestSome);
    if (stop.stop_requested()) return DeviceLibraryFailure::Cancelled;
    for (const auto& [b, i] : work) library.reading_.digestsWorkedOut += merged[b].facts[i].digestIsNew ? 1 : 0;
  }

  // The cache gets what is known of each backup's photos now, where anything new was learnt.
  for (std::size_t b = 0; b < merged.size(); ++b) {
    const Merged& entry = merged[b];
    if (!entry.cacheable) continue;
    const bool learnt =
        std::any_of(entry.facts.begin(), entry.facts.end(), [](const Facts& f) { return f.digestIsNew; });
    if (!learnt) continue;
    DigestCacheFile file;
    file.key = DigestCache::keyOf(*entry.backup);
    std::unordered_map<std::string_view, bool> written;
    for (const Facts& facts : entry.facts) {
      if (!facts.digest || !facts.size) continue;
      if (!written.emplace(facts.item->path(), true).second) continue;
      file.entries.push_back({facts.item->path(), *facts.size, *facts.digest});
    }
    // Kept digests of photos not compared this time stay for a later look.
    if (kept[b]) {
      std::unordered_map<std::string_view, std::uint64_t> sizes;
      for (const Facts& facts : entry.facts) {
        if (facts.size) sizes.emplace(facts.item->path(), *facts.size);
      }
      for (const auto& cached : kept[b]->entries) {
        auto size = sizes.find(cached.uniquePath);
        if (size == sizes.end() || size->second != cached.size) continue;
        if (written.emplace(cached.uniquePath, true).second) file.entries.push_back(cached);
      }
    }
    (void)cache->store(*entry.backup, file);
  }

  // The newest backup first, so that the first copy of each photo is the one that speaks for it.
  std::unordered_map<std::string_view, std::size_t> byIdentity;
  std::unordered_map<BytesKey, std::vector<std::size_t>, BytesKeyHash> byBytes;
  std::vector<std::size_t> lastBackup;
  std::vector<const std::string*> identityOf;
  for (std::size_t b = 0; b < merged.size(); ++b) {
    for (const Facts& facts : merged[b].facts) {
      std::size_t target = kNone;
      if (facts.uuid) {
        auto found = byIdentity.find(*facts.uuid);
        if (found != byIdentity.end() && lastBackup[found->second] != b) target = found->second;
      }
      if (target == kNone && facts.digest) {
        auto found = byBytes.find(BytesKey{*facts.size, *facts.digest});
        if (found != byBytes.end()) {
          for (std::size_t candidate : found->second) {
            if (lastBackup[candidate] == b) continue;
            // Two different identities are two photos, whatever their bytes.
            if (facts.uuid && identityOf[candidate] && *identityOf[candidate] != *facts.uuid) continue;
            target = candidate;
            break;
          }
        }
      }
      if (target == kNone) {
        target = library.photos_.size();
        library.photos_.push_back({facts.item, {}, b == 0});
        lastBackup.push_back(kNone);
        identityOf.push_back(nullptr);
      }
      library.photos_[target].backups.push_back(merged[b].backup);
      lastBackup[target] = b;
      if (facts.uuid) {
        if (!identityOf[target]) identityOf[target] = facts.uuid;
        byIdentity.emplace(*facts.uuid, target);
      }
      if (facts.digest) {
        auto& same = byBytes[BytesKey{*facts.size, *facts.digest}];
        if (std::find(same.begin(), same.end(), target) == same.end()) same.push_back(target);
      }
    }
  }
  return library;
}

}  // namespace fotolode
