#pragma once

#include <filesystem>
#include <string>

#include "formats/LoadOutcome.h"

namespace fotolode {

// Why a catalogue file gave nothing: which file, and what was wrong with it, in plain words. It
// travels in a Result from the reader that found it to the decoder, which makes a LoadOutcome of it.
struct ReadFailure {
  enum class Kind {
    Missing,  // the file is not there
    Damaged,  // the file is there but cannot be read, or is not what the layout keeps
  };

  Kind kind = Kind::Damaged;
  std::filesystem::path file;
  std::string reason;

  LoadOutcome outcome() const {
    return LoadOutcome{kind == Kind::Missing ? LoadStatus::CatalogueMissing : LoadStatus::CatalogueDamaged, file,
                       reason};
  }
};

}  // namespace fotolode
