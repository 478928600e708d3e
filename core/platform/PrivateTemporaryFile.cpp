#include "platform/PrivateTemporaryFile.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TemporaryFileCleanup.h"

namespace fotolode {
namespace {

std::string errorText(int error) { return std::error_code(error, std::generic_category()).message(); }

// Holds SIGINT, SIGTERM and SIGHUP back on this thread while the folder is made and registered,
// so no signal can end the program between the two and leave the folder behind.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

Result<PrivateTemporaryFile, std::string> PrivateTemporaryFile::create(std::string_view fileName) {
  if (fileName.empty() || fileName.find('/') != std::string_view::npos || fileName == "." || fileName == "..") {
    return std::string("not a plain file name");
  }
  std::error_code error;
  std::filesystem::path root = std::filesystem::temp_directory_path(error);
  if (error) return "no temporary folder: " + error.message();

  SignalsHeld held;
  std::string pattern = (root / "fotolode-private-XXXXXX").string();
  // mkdtemp makes the folder with mode 0700, whatever the umask.
  if (::mkdtemp(pattern.data()) == nullptr) return "cannot make a private folder in " + root.string() + ": " + errorText(errno);
  std::filesystem::path folder = pattern;
  std::filesystem::path file = folder / std::string(fileName);
  auto slot = TemporaryFileCleanup::add(file.string(), folder.string());
  if (!slot) {
    ::rmdir(folder.c_str());
    return std::string("too many private temporary files at once");
  }
  FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    int openError = errno;
    ::rmdir(folder.c_str());
    TemporaryFileCleanup::remove(*slot);
    return "cannot make a private file in " + folder.string() + ": " + errorText(openError);
  }
  // The umask may only take permissions away, but make sure of the mode whatever it is.
  ::fchmod(fd.get(), 0600);
  return PrivateTemporaryFile(std::move(folder), std::move(file), std::move(fd), *slot);
}

PrivateTemporaryFile::PrivateTemporaryFile(PrivateTemporaryFile&& other) noexcept
    : folder_(std::move(other.folder_)),
      file_(std::move(other.file_)),
      fd_(std::move(other.fd_)),
      slot_(std::exchange(other.slot_, std::nullopt)) {}

PrivateTemporaryFile& PrivateTemporaryFile::operator=(PrivateTemporaryFile&& other) noexcept {
  if (this != &other) {
    removeNow();
    folder_ = std::move(other.folder_);
    file_ = std::move(other.file_);
    fd_ = std::move(other.fd_);
    slot_ = std::exchange(other.slot_, std::nullopt);
  }
  return *this;
}

PrivateTemporaryFile::~PrivateTemporaryFile() { removeNow(); }

void PrivateTemporaryFile::removeNow() {
  if (!slot_) return;
  fd_.reset();
  ::unlink(file_.c_str());
  ::rmdir(folder_.c_str());
  TemporaryFileCleanup::remove(*slot_);
  slot_.reset();
}

bool PrivateTemporaryFile::write(ByteView bytes, std::string& reason) {
  if (!fd_) {
    reason = "the file is closed";
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd_.get(), bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      reason = "cannot write " + file_.string() + ": " + errorText(errno);
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace fotolode
