#pragma once

#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "platform/StagedFileSystem.h"

namespace fotolode {

// The final names this process is giving files right now, one registry for the whole process.
// Where a file system can only rename by replacing, a writer checks that a name is free and then
// renames onto it; holding the name here meanwhile keeps two of our own threads from both
// finding it free. Names are held without regard to ASCII letter case, as the file systems that
// need this (FAT, exFAT) compare them.
class NamesBeingPlaced {
 public:
  // Holds `name` in `folder` for its lifetime, unless another holder has it already.
  class Hold {
   public:
    Hold(Hold&& other) noexcept;
    Hold& operator=(Hold&&) = delete;
    Hold(const Hold&) = delete;
    ~Hold();
    explicit operator bool() const { return held_; }

   private:
    friend class NamesBeingPlaced;
    Hold(FileIdentity folder, std::string name, bool held) : folder_(folder), name_(std::move(name)), held_(held) {}
    FileIdentity folder_;
    std::string name_;
    bool held_;
  };

  static Hold hold(FileIdentity folder, const std::string& name);

 private:
  using Key = std::tuple<std::uint64_t, std::uint64_t, std::string>;
  static void release(const FileIdentity& folder, const std::string& name);
  static std::mutex mutex_;
  static std::set<Key> held_;
};

}  // namespace fotolode
