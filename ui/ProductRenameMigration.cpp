#include "ui/ProductRenameMigration.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include <QDir>
#include <QProcess>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bundle/ApplicationBundle.h"
#include "bundle/TreeRemoval.h"
#include "platform/PropertyListReader.h"
#include "platform/PropertyListWriter.h"
#include "platform/ReadOnlyFile.h"
#include "platform/StagedFileSystem.h"
#include "platform/VersionComparison.h"
#include "platform/WriteAll.h"

namespace fotolode::ui {
namespace {

// An Info.plist is a few kilobytes; anything far larger is not one.
constexpr std::uint64_t kMaxInfoPlistBytes = 1 << 20;
constexpr int kTemporaryNameAttempts = 16;

// "CFBundleIdentifier" and "CFBundleShortVersionString" of the bundle at `folder`, each when it is
// text; both none when the folder is no bundle or its property list is no dictionary.
struct BundleIdentity {
  std::optional<std::string> identifier;
  std::optional<std::string> version;
};

BundleIdentity identityOf(const std::filesystem::path& folder) {
  if (!ApplicationBundle::isBundle(folder)) return {};
  auto contents = ReadOnlyFile::readAll(folder / "Contents" / "Info.plist", kMaxInfoPlistBytes);
  if (!contents) return {};
  auto list = PropertyListReader::parse(contents->bytes);
  if (!list || !list->asDictionary()) return {};
  BundleIdentity identity;
  if (const std::string* text = list->stringForKey("CFBundleIdentifier")) identity.identifier = *text;
  if (const std::string* text = list->stringForKey("CFBundleShortVersionString")) identity.version = *text;
  return identity;
}

// Moves `from` to `to` in the open folder `parent` unless `to` is taken; 0 or the errno.
int moveWithoutReplacing(int parent, const std::string& from, const std::string& to) {
  StagedFileSystem& files = StagedFileSystem::system();
  int moved = files.renameNoReplace(parent, from, to);
  if (moved == EINVAL || moved == ENOSYS || moved == EOPNOTSUPP) {
    // A file system without a rename that refuses to replace: the name was free a moment ago.
    auto taken = files.identify(parent, to);
    if (taken) return EEXIST;
    if (taken.error() != ENOENT) return taken.error();
    moved = files.rename(parent, from, to);
  }
  return moved;
}

// A name beside the bundles that nobody else uses, for the copy being replaced while the new one
// takes its place.
std::optional<std::string> moveAside(int parent, pid_t processId) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string aside = "." + std::string(ProductRenameMigration::kFolderName) + ".replaced-" +
                        std::to_string(processId) + "-" + std::to_string(attempt);
    int moved = moveWithoutReplacing(parent, ProductRenameMigration::kFolderName, aside);
    if (moved == 0) return aside;
    if (moved != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

bool startDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  QStringList qtArguments;
  for (const std::string& argument : arguments) qtArguments << QString::fromStdString(argument);
  return QProcess::startDetached(QString::fromStdString(program.string()), qtArguments, QStringLiteral("/"));
}

}  // namespace

ProductRenameMigration::Seams ProductRenameMigration::systemSeams(std::function<void()> quit) {
  return Seams{std::filesystem::path(QDir::tempPath().toStdString()), ::getpid(), &startDetached, std::move(quit)};
}

ProductRenameMigration::ProductRenameMigration(std::filesystem::path bundle, Seams seams)
    : bundle_(std::move(bundle)), seams_(std::move(seams)) {}

ProductRenameMigration::Outcome ProductRenameMigration::run() {
  std::optional<ApplicationBundle> bundle = ApplicationBundle::at(bundle_);
  if (!bundle || bundle->name() != kFormerName) return Outcome::NotNeeded;
  if (!rewriteFormerName(bundle->infoPlistPath())) return Outcome::RewriteFailed;

  // From here on the program ends whatever happens: the next launch finds the current name.
  std::optional<std::filesystem::path> tool = copyRelaunchTool();
  std::optional<std::filesystem::path> target = moveToCurrentName();
  bool restarted = tool && target && seams_.start(*tool, {target->string(), std::to_string(seams_.processId)});
  seams_.quit();
  return restarted ? Outcome::Relaunched : Outcome::QuitWithoutRelaunch;
}

bool ProductRenameMigration::rewriteFormerName(const std::filesystem::path& infoPlist) {
  auto contents = ReadOnlyFile::readAll(infoPlist, kMaxInfoPlistBytes);
  if (!contents) return false;
  auto list = PropertyListReader::parse(contents->bytes);
  if (!list || !list->asDictionary()) return false;
  const std::string* name = list->stringForKey(ApplicationBundle::kNameKey);
  if (!name || *name != kFormerName) return false;
  (*list->asDictionary())[ApplicationBundle::kNameKey] = PropertyList(kCurrentName);

  constexpr std::string_view kBinaryMagic = "bplist";
  bool binary = asText(contents->bytes).substr(0, kBinaryMagic.size()) == kBinaryMagic;
  Bytes encoded = PropertyListWriter::encode(*list, binary ? PropertyListFormat::Binary : PropertyListFormat::Xml);
  if (encoded.empty()) return false;

  StagedFileSystem& files = StagedFileSystem::system();
  auto folder = files.openFolder(infoPlist.parent_path());
  if (!folder) return false;
  struct stat old {};
  if (::fstatat(folder->get(), infoPlist.filename().c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0) return false;

  std::string staged;
  FileDescriptor file;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && !file; ++attempt) {
    staged = "." + infoPlist.filename().string() + "." + std::to_string(::getpid()) + "." + std::to_string(attempt);
    auto created = files.createExclusive(folder->get(), staged);
    if (created) file = std::move(*created);
    else if (created.error() != EEXIST) return false;
  }
  if (!file) return false;
  bool written = ::fchmod(file.get(), old.st_mode & 07777) == 0 && writeAll(file.get(), encoded) == 0 &&
                 files.syncData(file.get()) == 0;
  file.reset();
  if (!written || files.rename(folder->get(), staged, infoPlist.filename().string()) != 0) {
    files.remove(folder->get(), staged);
    return false;
  }
  files.syncFolder(folder->get());
  return true;
}

std::optional<std::filesystem::path> ProductRenameMigration::copyRelaunchTool() const {
  std::optional<ApplicationBundle> bundle = ApplicationBundle::at(bundle_);
  if (!bundle) return std::nullopt;
  // A folder of the program's own rather than a fixed name in a shared temporary folder, where
  // another user could have put a program of theirs under the tool's name.
  std::string pattern =
      (seams_.temporaryDirectory / (std::string(ApplicationBundle::kRelaunchCopyPrefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  std::filesystem::path folder(pattern);
  std::filesystem::path copy = folder / bundle->relaunchToolPath().filename();
  std::error_code error;
  std::filesystem::copy_file(bundle->relaunchToolPath(), copy, error);
  if (!error) std::filesystem::permissions(copy, std::filesystem::perms::owner_all, error);
  if (error) {
    std::filesystem::remove_all(folder, error);
    return std::nullopt;
  }
  return copy;
}

std::optional<std::filesystem::path> ProductRenameMigration::moveToCurrentName() const {
  std::filesystem::path from = bundle_.lexically_normal();
  if (from.filename().empty()) from = from.parent_path();
  if (from.filename() == kFolderName) return from;

  StagedFileSystem& files = StagedFileSystem::system();
  auto parent = files.openFolder(from.parent_path());
  if (!parent) return std::nullopt;
  std::filesystem::path target = from.parent_path() / kFolderName;
  auto present = files.identify(parent->get(), kFolderName);
  if (!present) {
    if (present.error() != ENOENT) return std::nullopt;
    if (moveWithoutReplacing(parent->get(), from.filename().string(), kFolderName) != 0) return std::nullopt;
    files.syncFolder(parent->get());
    return target;
  }

  // Only a copy of this very program, no newer than this one, and that can be removed whole, makes
  // room; a file, a link, a newer version or any other folder under that name is left as it is,
  // and the bundle stays where it is.
  BundleIdentity ours = identityOf(from);
  BundleIdentity theirs = identityOf(target);
  if (!ours.identifier || theirs.identifier != ours.identifier || !theirs.version ||
      compareVersions(*theirs.version, ours.version) > 0 || !TreeRemoval::canRemoveFolder(parent->get(), kFolderName)) {
    return std::nullopt;
  }
  // The older copy steps aside first and goes only once this one has its place, so a failure on
  // the way leaves a whole program under the name, never a half-removed one.
  std::optional<std::string> aside = moveAside(parent->get(), seams_.processId);
  if (!aside) return std::nullopt;
  if (moveWithoutReplacing(parent->get(), from.filename().string(), kFolderName) != 0) {
    moveWithoutReplacing(parent->get(), *aside, kFolderName);
    return std::nullopt;
  }
  TreeRemoval::removeFolder(parent->get(), *aside);
  files.syncFolder(parent->get());
  return target;
}

}  // namespace fotolode::ui
