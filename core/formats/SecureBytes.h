#pragma once

#include <cstddef>
#include <string_view>

#include "platform/Bytes.h"

namespace fotolode {

// A password or a key: held in one fixed buffer (never grown, so no stale copy is left behind by a
// reallocation), wiped with OPENSSL_cleanse when it goes or is replaced. Move-only, so a secret is
// never copied by accident. The buffer is pages of its own, left out of core dumps
// (MADV_DONTDUMP) and locked against swapping (mlock) where the limit of locked memory allows.
class SecureBytes {
 public:
  SecureBytes() = default;
  // `size` zero bytes.
  explicit SecureBytes(std::size_t size);
  explicit SecureBytes(ByteView bytes);
  static SecureBytes fromText(std::string_view text) { return SecureBytes(asBytes(text)); }

  SecureBytes(SecureBytes&& other) noexcept;
  SecureBytes& operator=(SecureBytes&& other) noexcept;
  SecureBytes(const SecureBytes&) = delete;
  SecureBytes& operator=(const SecureBytes&) = delete;
  ~SecureBytes() { wipe(); }

  std::byte* data() { return data_; }
  const std::byte* data() const { return data_; }
  // The form OpenSSL takes.
  unsigned char* bytes() { return reinterpret_cast<unsigned char*>(data_); }
  const unsigned char* bytes() const { return reinterpret_cast<const unsigned char*>(data_); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  ByteView view() const { return {data_, size_}; }
  // Whether the pages are locked in memory (the limit of locked memory may not allow it).
  bool locked() const { return locked_; }

  // Keeps the first `size` bytes and wipes the rest; never grows.
  void shrink(std::size_t size);
  // Wipes and lets go of the buffer.
  void wipe();

 private:
  std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  // The whole pages mapped for the buffer.
  std::size_t mapped_ = 0;
  bool locked_ = false;
};

}  // namespace fotolode
