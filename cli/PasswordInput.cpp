#include "PasswordInput.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/FileDescriptor.h"

namespace fotolode::cli {
namespace {

constexpr std::size_t kMaximumPassword = 64 * 1024;

// Reads up to the first line ending, byte by byte where the input is shared (standard input), so
// nothing after the line is taken from it. The line grows in a wiped buffer only.
std::optional<SecureBytes> readLine(int fd, std::string& problem) {
  // The extra byte leaves room for the newline after a password of the full 65536 bytes.
  SecureBytes line(kMaximumPassword + 1);
  std::size_t size = 0;
  for (;;) {
    if (size > kMaximumPassword) {
      problem = "its first line is longer than " + std::to_string(kMaximumPassword) + " bytes";
      return std::nullopt;
    }
    ssize_t got = ::read(fd, line.data() + size, 1);
    if (got < 0) {
      // A signal that interrupts the read is no failure; the same byte is asked for again.
      if (errno == EINTR) continue;
      problem = std::error_code(errno, std::generic_category()).message();
      return std::nullopt;
    }
    if (got == 0 || line.data()[size] == std::byte{'\n'}) break;
    ++size;
  }
  // Drops the "\r" of a Windows line ending, so "abc\r\n" gives three bytes.
  if (size > 0 && line.data()[size - 1] == std::byte{'\r'}) --size;
  SecureBytes password(line.view().first(size));
  return password;
}

// At most this many passwords are taken from one file: one a backup of a device, with room.
constexpr std::size_t kMaximumPasswords = 256;

}  // namespace

std::optional<std::vector<SecureBytes>> readPasswordLines(const std::string& file, std::string& problem) {
  FileDescriptor owned;
  int fd = STDIN_FILENO;
  if (file != "-") {
    owned = FileDescriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!owned) {
      problem = std::error_code(errno, std::generic_category()).message();
      return std::nullopt;
    }
    fd = owned.get();
  }
  // The whole file in a wiped buffer, then cut into lines that are wiped buffers too.
  SecureBytes all(kMaximumPassword * 4 + 1);
  std::size_t size = 0;
  for (;;) {
    if (size == all.size()) {
      problem = "it is longer than " + std::to_string(all.size() - 1) + " bytes";
      return std::nullopt;
    }
    ssize_t got = ::read(fd, all.data() + size, all.size() - size);
    if (got < 0) {
      if (errno == EINTR) continue;
      problem = std::error_code(errno, std::generic_category()).message();
      return std::nullopt;
    }
    if (got == 0) break;
    size += static_cast<std::size_t>(got);
  }
  std::vector<SecureBytes> lines;
  const auto bytes = all.view().first(size);
  std::size_t start = 0;
  while (start < size && lines.size() < kMaximumPasswords) {
    std::size_t end = start;
    while (end < size && bytes[end] != std::byte{'\n'}) ++end;
    std::size_t length = end - start;
    if (length > 0 && bytes[start + length - 1] == std::byte{'\r'}) --length;
    lines.emplace_back(bytes.subspan(start, length));
    start = end + 1;
  }
  return lines;
}

std::optional<SecureBytes> readPasswordFile(const std::string& file, std::string& problem) {
  if (file == "-") return readLine(STDIN_FILENO, problem);
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) {
    problem = std::error_code(errno, std::generic_category()).message();
    return std::nullopt;
  }
  return readLine(fd.get(), problem);
}

std::optional<SecureBytes> promptForPassword(std::ostream& err) {
  err << "Password for the backup: " << std::flush;
  termios saved{};
  bool echoOff = ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (echoOff) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still shows the newline typed at the end, so later output starts on its own line.
    quiet.c_lflag |= ECHONL;
    // TCSAFLUSH also discards input typed before the prompt took effect.
    echoOff = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  std::string problem;
  auto password = readLine(STDIN_FILENO, problem);
  if (echoOff) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  } else {
    // With the terminal settings untouched, the line break is written here instead.
    err << "\n";
  }
  return password;
}

}  // namespace fotolode::cli
