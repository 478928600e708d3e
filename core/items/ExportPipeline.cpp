#include "items/ExportPipeline.h"

#include <cerrno>
#include <cstdlib>

#include "items/FileNameParts.h"
#include "items/ImageItem.h"
#include "items/ItemMessages.h"
#include "platform/SystemLog.h"

namespace fotolode {
namespace {

void logFailure(const ExportError& error) {
  // The system's error number, where the original printed the copy's result: 0 for every failure.
  SystemLog::write(item_messages::kExtractFailed, {error.error, error.description});
}

// A null stream counts as no content, but an empty byte buffer counts as content.
bool hasContent(const MediaContent& content) {
  if (std::holds_alternative<std::monostate>(content)) return false;
  if (auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&content)) return *stream != nullptr;
  return true;
}

// The files that leave with the item: its own, then its Live Photo video where the backup holds
// it. The video takes the still's stem, so the two keep one name with any number the writer adds.
std::vector<ExportPiece> piecesOf(const ImageItem& item, const std::filesystem::path& folder) {
  const MediaRecord& record = item.record();
  std::optional<TimePoint> date = record.taken ? record.taken : record.date;
  std::vector<ExportPiece> pieces;
  // The still goes first, even without content: exportItem tests the front piece and run answers
  // with the front file.
  pieces.push_back(ExportPiece{item.fileName(), item.open(), date, &record, folder, {}, {}});
  if (record.liveVideo) {
    const MediaRecord& video = *record.liveVideo;
    MediaContent content = item.delegate().open(video);
    // A still whose video the backup lost still leaves, alone.
    if (hasContent(content)) {
      std::string name = FileNameParts::withExtension(item.fileName(), FileNameParts::of(video.name).extension);
      pieces.push_back(
          ExportPiece{std::move(name), std::move(content), video.taken ? video.taken : date, &video, folder, {}, {}});
    }
  }
  return pieces;
}

}  // namespace

ExportPipeline::ExportPipeline(const ExportOptions& options, ExportWriter writer)
    : ExportPipeline(transformsFor(options), writer) {}

ExportPipeline::ExportPipeline(ExportStages stages, ExportWriter writer)
    : stages_(std::move(stages)), writer_(writer) {}

Result<ExportedItem, ExportError> ExportPipeline::exportItem(const ImageItem& item, const std::filesystem::path& folder,
                                                             std::stop_token stop) const {
  auto exported = [&]() -> Result<ExportedItem, ExportError> {
    if (stop.stop_requested()) return ExportError::cancelled();
    std::vector<ExportPiece> pieces = piecesOf(item, folder);
    for (ExportPiece& piece : pieces) {
      for (const auto& stage : stages_) {
        // A stage may take long (a HEIC turned into a JPEG): a stop is heard between them.
        if (stop.stop_requested()) return ExportError::cancelled();
        auto next = stage->apply(item, std::move(piece));
        if (!next) return next.error();
        piece = std::move(*next);
      }
    }
    if (!pieces.front().existing && !hasContent(pieces.front().content))
      return ExportError::noBytes(TranslatableText(item_messages::kNoDataFor, {item.path()}));
    std::vector<ExportWriter::File> files;
    std::filesystem::path subFolder;
    for (ExportPiece& piece : pieces) {
      if (piece.existing) continue;
      files.push_back(ExportWriter::File{piece.fileName, &piece.content, piece.date});
      subFolder = piece.subFolder;
    }
    ExportedItem result;
    result.skipped = files.empty();
    auto written = writer_.writeTogether(folder, subFolder, files, stop);
    if (!written) return written.error();
    std::size_t next = 0;
    for (const ExportPiece& piece : pieces)
      result.files.push_back(piece.existing ? *piece.existing : (*written)[next++]);
    return result;
  }();
  // A stopped export is no failure of the photo's.
  if (!exported && !exported.error().isCancellation()) logFailure(exported.error());
  return exported;
}

Result<std::string, ExportError> ExportPipeline::run(const ImageItem& item, const std::filesystem::path& folder) const {
  auto exported = exportItem(item, folder);
  if (!exported) return exported.error();
  return exported->files.front();
}

Result<std::filesystem::path, ExportError> ExportPipeline::runIntoPrivateFolder(
    const ImageItem& item, const std::filesystem::path& parent) const {
  std::string pattern = (parent / "fotolode-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    ExportError error = ExportError::fromErrno(errno);
    error.describedAs(TranslatableText(item_messages::kNoPrivateFolder, {error.text}));
    logFailure(error);
    return error;
  }
  std::filesystem::path folder = pattern;
  auto written = run(item, folder);
  if (!written) {
    std::error_code ignored;
    std::filesystem::remove(folder, ignored);
    return written.error();
  }
  return folder / *written;
}

}  // namespace fotolode
