#pragma once

#include <utility>

#include <plist/plist.h>

namespace fotolode {

// Owns one libplist tree. Internal to the platform layer: no libplist type leaves it.
class PlistNode {
 public:
  explicit PlistNode(plist_t node = nullptr) : node_(node) {}
  PlistNode(PlistNode&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  PlistNode& operator=(PlistNode&& other) noexcept {
    if (this != &other) {
      if (node_) plist_free(node_);
      node_ = std::exchange(other.node_, nullptr);
    }
    return *this;
  }
  PlistNode(const PlistNode&) = delete;
  PlistNode& operator=(const PlistNode&) = delete;
  ~PlistNode() {
    if (node_) plist_free(node_);
  }

  plist_t get() const { return node_; }
  plist_t release() { return std::exchange(node_, nullptr); }

 private:
  plist_t node_;
};

}  // namespace fotolode
