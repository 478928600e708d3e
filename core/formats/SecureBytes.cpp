#include "formats/SecureBytes.h"

#include <algorithm>
#include <new>
#include <utility>

#include <openssl/crypto.h>
#include <sys/mman.h>
#include <unistd.h>

namespace fotolode {
namespace {

std::size_t pageSize() {
  static const std::size_t size = [] {
    long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
  }();
  return size;
}

}  // namespace

SecureBytes::SecureBytes(std::size_t size) : size_(size) {
  if (size == 0) return;
  const std::size_t page = pageSize();
  mapped_ = (size + page - 1) / page * page;
  // Pages of their own, so that the advice below covers the secret and nothing else. Fresh
  // anonymous pages are zero.
  void* pages = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) {
    mapped_ = 0;
    size_ = 0;
    throw std::bad_alloc();
  }
  data_ = static_cast<std::byte*>(pages);
  // Left out of a core dump, and kept off the swap where the limit of locked memory allows; where
  // either is refused the secret is still wiped when it goes, and nothing else can be done.
  (void)::madvise(pages, mapped_, MADV_DONTDUMP);
  locked_ = ::mlock(pages, mapped_) == 0;
}

SecureBytes::SecureBytes(ByteView bytes) : SecureBytes(bytes.size()) {
  std::copy(bytes.begin(), bytes.end(), data_);
}

SecureBytes::SecureBytes(SecureBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)),
      locked_(std::exchange(other.locked_, false)) {}

SecureBytes& SecureBytes::operator=(SecureBytes&& other) noexcept {
  if (this != &other) {
    wipe();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    mapped_ = std::exchange(other.mapped_, 0);
    locked_ = std::exchange(other.locked_, false);
  }
  return *this;
}

void SecureBytes::shrink(std::size_t size) {
  if (size >= size_) return;
  OPENSSL_cleanse(data_ + size, size_ - size);
  size_ = size;
}

void SecureBytes::wipe() {
  // The pages may hold more than the size after a shrink; the tail was wiped then.
  if (data_ && size_ > 0) OPENSSL_cleanse(data_, size_);
  if (data_) {
    if (locked_) ::munlock(data_, mapped_);
    ::munmap(data_, mapped_);
  }
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
  locked_ = false;
}

}  // namespace fotolode
