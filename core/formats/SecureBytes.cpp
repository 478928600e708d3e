#include "formats/SecureBytes.h"

#include <algorithm>
#include <utility>

#include <openssl/crypto.h>

namespace fotolode {

SecureBytes::SecureBytes(std::size_t size) : data_(size ? std::make_unique<std::byte[]>(size) : nullptr), size_(size) {}

SecureBytes::SecureBytes(ByteView bytes) : SecureBytes(bytes.size()) {
  std::copy(bytes.begin(), bytes.end(), data_.get());
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)) {}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
  if (this != &other) {
    wipe();
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void SecureBytes::shrink(std::size_t size) {
  if (size >= size_) return;
  OPENSSL_cleanse(data_.get() + size, size_ - size);
  size_ = size;
}

void SecureBytes::wipe() {
  // The buffer may be larger than the size after a shrink; the tail was wiped then.
  if (data_ && size_ > 0) OPENSSL_cleanse(data_.get(), size_);
  data_.reset();
  size_ = 0;
}

}  // namespace fotolode
