/*
 * Decodes a JPEG from a QIODevice through libjpeg, with a source manager that refills one large
 * buffer and an error manager that turns a fatal error into a jump. decode() wires both into a
 * heap-allocated Decode; decodeInto() then reads the header, picks a scale and writes scanlines
 * straight into the QImage. A false from decodeInto(), by jump or plain return, becomes a null
 * image, and Decode's destructor frees what libjpeg holds either way.
 */
#include "ui/thumbnails/JpegScaledDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

namespace fotolode::ui {

namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;

// `manager` must stay the first member: libjpeg hands back only a pointer to it, which leave()
// casts to the whole struct to reach `jump`.
struct ErrorManager {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void leave(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void staySilent(j_common_ptr, int) {}

// Here too `manager` must come first, as the callbacks cast info->src back to Source.
struct Source {
  jpeg_source_mgr manager;
  QIODevice* device;
  JOCTET* buffer;
};

void initSource(j_decompress_ptr) {}

boolean fillBuffer(j_decompress_ptr info) {
  auto* source = reinterpret_cast<Source*>(info->src);
  const qint64 got = source->device->read(reinterpret_cast<char*>(source->buffer), kBufferBytes);
  if (got <= 0) {
    // Cut short: an end marker, as libjpeg's own readers do, so the picture ends where the bytes do.
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    source->manager.bytes_in_buffer = 2;
  } else {
    source->manager.bytes_in_buffer = static_cast<std::size_t>(got);
  }
  source->manager.next_input_byte = source->buffer;
  return TRUE;
}

void skipData(j_decompress_ptr info, long count) {
  auto* source = reinterpret_cast<Source*>(info->src);
  if (count <= 0) return;
  const auto wanted = static_cast<std::size_t>(count);
  if (wanted <= source->manager.bytes_in_buffer) {
    source->manager.next_input_byte += wanted;
    source->manager.bytes_in_buffer -= wanted;
    return;
  }
  // The device already stands past the buffered bytes, so only the rest is sought: skipping 1000
  // with 300 buffered moves it on by 700. The emptied buffer makes libjpeg call fillBuffer() for
  // its next byte.
  const qint64 beyond = static_cast<qint64>(wanted - source->manager.bytes_in_buffer);
  source->manager.bytes_in_buffer = 0;
  if (!source->device->seek(source->device->pos() + beyond)) fillBuffer(info);
}

void termSource(j_decompress_ptr) {}

// Everything libjpeg allocates lives in `info`, which outlives a jump out of the decode; the image
// is made before the jump point and only filled after it.
struct Decode {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  Source source{};
  bool created = false;
  ~Decode() {
    if (created) jpeg_destroy_decompress(&info);
  }
};

bool decodeInto(Decode& decode, QSize atLeast, QImage& image) {
  // Set before the first libjpeg call, since creating the decompressor can already report a fatal
  // error.
  if (setjmp(decode.errors.jump) != 0) return false;
  jpeg_decompress_struct& info = decode.info;
  jpeg_create_decompress(&info);
  decode.created = true;
  // Assigned only now because jpeg_create_decompress() clears the struct, keeping little more than
  // `err`.
  info.src = &decode.source.manager;
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  if (info.num_components != 1 && info.num_components != 3) return false;
  if (info.jpeg_color_space != JCS_GRAYSCALE && info.jpeg_color_space != JCS_YCbCr &&
      info.jpeg_color_space != JCS_RGB) {
    return false;
  }
  info.out_color_space = JCS_EXT_BGRX;
  // The smallest scale of eighths that still covers what the caller needs.
  info.scale_denom = 8;
  // For a 4000 x 3000 photo and 800 x 600 wanted, one eighth gives 500 x 375, too small, and two
  // eighths give 1000 x 750, which stops the loop. Without a match scale_num ends at 8, the whole
  // size, whose dimensions the call after the loop works out.
  for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
    jpeg_calc_output_dimensions(&info);
    if (static_cast<int>(info.output_width) >= atLeast.width() &&
        static_cast<int>(info.output_height) >= atLeast.height()) {
      break;
    }
  }
  jpeg_calc_output_dimensions(&info);
  if (!jpeg_start_decompress(&info)) return false;
  image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB32);
  if (image.isNull()) return false;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
    if (jpeg_read_scanlines(&info, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

QImage JpegScaledDecoder::decode(QIODevice& device, QSize atLeast) {
  auto buffer = std::make_unique<JOCTET[]>(kBufferBytes);
  auto decode = std::make_unique<Decode>();
  // Fills in the whole error manager, so the two handlers of our own have to be set after it.
  decode->info.err = jpeg_std_error(&decode->errors.manager);
  decode->errors.manager.error_exit = leave;
  decode->errors.manager.emit_message = staySilent;
  decode->source.manager.init_source = initSource;
  decode->source.manager.fill_input_buffer = fillBuffer;
  decode->source.manager.skip_input_data = skipData;
  decode->source.manager.resync_to_restart = jpeg_resync_to_restart;
  decode->source.manager.term_source = termSource;
  decode->source.device = &device;
  decode->source.buffer = buffer.get();
  QImage image;
  if (!decodeInto(*decode, atLeast, image)) return {};
  return image;
}

}  // namespace fotolode::ui
