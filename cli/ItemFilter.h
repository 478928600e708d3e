#pragma once

#include <optional>
#include <string>

#include "ArgumentParser.h"
#include "items/ImageItem.h"

namespace fotolode::cli {

// The items --album NAME and --kind photo|video keep: all where neither is given.
class ItemFilter {
 public:
  // Declares the two options on a command's parser.
  static void declare(ArgumentParser& parser);
  // The filter the parsed options ask for; none, with the problem, for a kind that is neither.
  static std::optional<ItemFilter> fromArguments(const ArgumentParser& parser, std::string& problem);

  bool keeps(const ImageItem& item) const;

 private:
  std::optional<std::string> album_;
  std::optional<MediaKind> kind_;
};

// "photo" or "video", as the JSON listing names kinds.
const char* kindWord(MediaKind kind);

}  // namespace fotolode::cli
