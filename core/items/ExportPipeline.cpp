#include "items/ExportPipeline.h"

#include <cerrno>
#include <cstdlib>

#include "items/ImageItem.h"
#include "items/ItemMessages.h"
#include "platform/SystemLog.h"

namespace fotolode {
namespace {

Result<std::string, ExportError> write(const ExportWriter& writer, const std::filesystem::path& folder,
                                       ExportPiece& piece, const ImageItem& item) {
  if (auto* file = std::get_if<ReadOnlyFile>(&piece.content)) {
    return writer.write(folder, piece.fileName, *file, piece.date);
  }
  if (auto* stream = std::get_if<std::unique_ptr<ByteStream>>(&piece.content); stream && *stream) {
    return writer.write(folder, piece.fileName, **stream, piece.date);
  }
  if (auto* bytes = std::get_if<Bytes>(&piece.content)) return writer.write(folder, piece.fileName, *bytes, piece.date);
  return ExportError::noBytes("the backup holds no data for " + item.path());
}

void logFailure(const ExportError& error) {
  // The system's error number, where the original printed the copy's result: 0 for every failure.
  SystemLog::write(item_messages::kExtractFailed, {error.error, error.description});
}

}  // namespace

ExportPipeline::ExportPipeline(const ExportOptions& options, ExportWriter writer)
    : ExportPipeline(transformsFor(options), writer) {}

ExportPipeline::ExportPipeline(ExportStages stages, ExportWriter writer)
    : stages_(std::move(stages)), writer_(writer) {}

Result<std::string, ExportError> ExportPipeline::run(const ImageItem& item, const std::filesystem::path& folder) const {
  auto written = [&]() -> Result<std::string, ExportError> {
    ExportPiece piece{item.fileName(), item.open(), item.record().date};
    for (const auto& stage : stages_) {
      auto next = stage->apply(item, std::move(piece));
      if (!next) return next.error();
      piece = std::move(*next);
    }
    return write(writer_, folder, piece, item);
  }();
  if (!written) logFailure(written.error());
  return written;
}

Result<std::filesystem::path, ExportError> ExportPipeline::runIntoPrivateFolder(
    const ImageItem& item, const std::filesystem::path& parent) const {
  std::string pattern = (parent / "fotolode-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    ExportError error = ExportError::fromErrno(errno);
    error.description = "cannot make a temporary folder: " + error.description;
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
