#include "formats/BackedUpFileRecord.h"

#include "platform/BinaryPropertyListView.h"

namespace fotolode {
namespace {

using Object = BinaryPropertyListView::Object;

// A catalogue holds one archive per backed-up file, hundreds of thousands of them: the few fields
// wanted are read in place rather than by building each archive's whole tree.
class KeyedArchive {
 public:
  static std::optional<KeyedArchive> open(ByteView bytes) {
    auto view = BinaryPropertyListView::open(bytes);
    if (!view) return std::nullopt;
    auto objects = view->valueForKey(view->top(), "$objects");
    auto top = view->valueForKey(view->top(), "$top");
    if (!objects || !top) return std::nullopt;
    KeyedArchive archive(*view, *objects);
    auto root = archive.resolve(view->valueForKey(*top, "root"));
    if (!root || !view->isDictionary(*root)) return std::nullopt;
    archive.root_ = *root;
    return archive;
  }

  // Every entry of the root object, references into the object table followed.
  template <typename Visit>
  void forEachField(Visit visit) const {
    view_.forEachEntry(root_, [&](std::string_view key, Object value) {
      if (auto resolved = resolve(value)) visit(key, *resolved);
    });
  }
  const BinaryPropertyListView& view() const { return view_; }

  std::optional<Object> resolve(std::optional<Object> value) const {
    if (!value) return std::nullopt;
    if (auto index = view_.uid(*value)) return view_.element(objects_, static_cast<std::size_t>(*index));
    return value;
  }

 private:
  KeyedArchive(BinaryPropertyListView view, Object objects) : view_(view), objects_(objects) {}

  BinaryPropertyListView view_;
  Object objects_;
  Object root_ = 0;
};

std::optional<TimePoint> unixTime(std::optional<std::uint64_t> seconds) {
  // Far outside any device's clock (or negative, which a binary list stores as a huge number):
  // damage, not a date.
  if (!seconds || *seconds > (std::uint64_t{1} << 33)) return std::nullopt;
  return timeFromUnixSeconds(static_cast<std::int64_t>(*seconds));
}

}  // namespace

std::optional<BackedUpFileRecord::View> BackedUpFileRecord::decodeView(ByteView bytes) {
  auto archive = KeyedArchive::open(bytes);
  if (!archive) return std::nullopt;
  const BinaryPropertyListView& view = archive->view();
  View record;
  // One pass over the root's entries; of two entries with one key, the later counts.
  archive->forEachField([&](std::string_view key, Object value) {
    if (key == "Size") record.size = view.integer(value).value_or(0);
    else if (key == "Mode") record.mode = view.integer(value);
    else if (key == "ProtectionClass") record.protectionClass = view.integer(value);
    else if (key == "LastModified") record.lastModified = unixTime(view.integer(value));
    else if (key == "Birth") record.birth = unixTime(view.integer(value));
    else if (key == "EncryptionKey") {
      record.hasEncryptionKey = true;
      // Archived as NSData: a dictionary whose "NS.data" holds the bytes, or the bytes themselves.
      std::optional<ByteView> stored = view.data(value);
      if (!stored) {
        if (auto inner = archive->resolve(view.valueForKey(value, "NS.data"))) stored = view.data(*inner);
      }
      record.encryptionKey = stored ? *stored : ByteView{};
    } else if (key == "RelativePath") {
      record.relativePath = view.asciiString(value);
    }
  });
  return record;
}

std::optional<BackedUpFileRecord> BackedUpFileRecord::decode(ByteView bytes) {
  auto view = decodeView(bytes);
  if (!view) return std::nullopt;
  return of(*view);
}

BackedUpFileRecord BackedUpFileRecord::of(const View& view) {
  BackedUpFileRecord record;
  record.size = view.size;
  record.lastModified = view.lastModified;
  record.birth = view.birth;
  record.mode = view.mode;
  record.protectionClass = view.protectionClass;
  if (view.relativePath) record.relativePath = std::string(*view.relativePath);
  record.hasEncryptionKey = view.hasEncryptionKey;
  record.encryptionKey = Bytes(view.encryptionKey.begin(), view.encryptionKey.end());
  return record;
}

}  // namespace fotolode
