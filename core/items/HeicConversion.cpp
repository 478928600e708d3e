#include "items/HeicConversion.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include <jpeglib.h>

#include "platform/HeifHandles.h"

namespace fotolode {
namespace {

// An APP1 segment holds at most this much after its length field, "Exif\0\0" included.
constexpr std::size_t kApp1Payload = 65533;
constexpr unsigned char kExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

// The image's EXIF as an APP1 segment's payload, or empty where it has none that fits. A HEIF
// EXIF block begins with the offset of the TIFF header from the end of that field.
std::vector<unsigned char> exifPayload(heif_image_handle* handle) {
  const auto* libheif = heif::HeifLibrary::functions();
  heif_item_id id = 0;
  if (libheif->heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return {};
  std::size_t size = libheif->heif_image_handle_get_metadata_size(handle, id);
  if (size < 4 || size > (std::size_t{1} << 24)) return {};
  std::vector<unsigned char> block(size);
  if (libheif->heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) return {};
  std::uint32_t offset = (std::uint32_t{block[0]} << 24) | (std::uint32_t{block[1]} << 16) |
                         (std::uint32_t{block[2]} << 8) | std::uint32_t{block[3]};
  if (offset > size - 4) return {};
  std::size_t start = 4 + offset;
  std::size_t tiff = size - start;
  if (tiff < 8 || tiff + sizeof kExifHeader > kApp1Payload) return {};
  std::vector<unsigned char> payload(kExifHeader, kExifHeader + sizeof kExifHeader);
  payload.insert(payload.end(), block.begin() + static_cast<std::ptrdiff_t>(start), block.end());
  return payload;
}

std::vector<unsigned char> iccProfile(heif_image_handle* handle) {
  const auto* libheif = heif::HeifLibrary::functions();
  heif_color_profile_type type = libheif->heif_image_handle_get_color_profile_type(handle);
  if (type != heif_color_profile_type_prof && type != heif_color_profile_type_rICC) return {};
  std::size_t size = libheif->heif_image_handle_get_raw_color_profile_size(handle);
  if (size == 0 || size > (std::size_t{1} << 24)) return {};
  std::vector<unsigned char> profile(size);
  if (libheif->heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok) return {};
  return profile;
}

// libjpeg reports a failure by calling error_exit, which must not return: it jumps back here.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void jumpBack(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

void silent(j_common_ptr) {}

struct Pixels {
  const std::uint8_t* rows = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
};

// Nothing here has a destructor, so the jump back on a failure skips none.
bool compress(const Pixels& pixels, const std::vector<unsigned char>& exif, const std::vector<unsigned char>& icc,
              unsigned char** out, unsigned long* outSize) {
  jpeg_compress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jumpBack;
  error.manager.output_message = silent;
  if (setjmp(error.back)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, out, outSize);
  info.image_width = static_cast<JDIMENSION>(pixels.width);
  info.image_height = static_cast<JDIMENSION>(pixels.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, HeicConversion::kQuality, TRUE);
  // No JFIF segment: EXIF belongs first after the start of the image.
  info.write_JFIF_header = FALSE;
  jpeg_start_compress(&info, TRUE);
  if (!exif.empty()) jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  if (!icc.empty()) jpeg_write_icc_profile(&info, icc.data(), static_cast<unsigned>(icc.size()));
  while (info.next_scanline < info.image_height) {
    auto* row = const_cast<JSAMPROW>(pixels.rows + static_cast<std::size_t>(info.next_scanline) *
                                                       static_cast<std::size_t>(pixels.stride));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool HeicConversion::isHeic(ByteView prefix) {
  // The file type box comes first, its major brand after its size and type.
  if (prefix.size() < 12) return false;
  std::string_view text = asText(prefix);
  if (text.substr(4, 4) != "ftyp") return false;
  std::string_view brand = text.substr(8, 4);
  return brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "mif1";
}

Result<Bytes, std::string> HeicConversion::toJpeg(ByteView heic) {
  const auto* libheif = heif::HeifLibrary::functions();
  if (!libheif) return std::string(heif::HeifLibrary::kUnavailable);
  heif::Context context(libheif->heif_context_alloc());
  if (!context) return std::string("libheif has no memory");
  // Every image of the file, the tiles and the coded pictures inside too, not only the one it says
  // it shows.
  libheif->heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(kLargestSide));
  if (libheif->heif_context_read_from_memory_without_copy(context.get(), heic.data(), heic.size(), nullptr).code !=
      heif_error_Ok) {
    return std::string("not a HEIC image libheif can read");
  }
  heif_image_handle* rawHandle = nullptr;
  if (libheif->heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
    return std::string("the HEIC image has no primary image");
  heif::ImageHandle handle(rawHandle);
  // The size is the file's own claim: a hostile one would have gigabytes decoded.
  const long long width = libheif->heif_image_handle_get_width(handle.get());
  const long long height = libheif->heif_image_handle_get_height(handle.get());
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide || width * height > kLargestArea)
    return std::string("the HEIC image claims a size no camera takes");
  std::vector<unsigned char> exif = exifPayload(handle.get());
  std::vector<unsigned char> icc = iccProfile(handle.get());

  std::unique_ptr<heif_decoding_options, decltype(&heif_decoding_options_free)> options(
      libheif->heif_decoding_options_alloc(), libheif->heif_decoding_options_free);
  if (options) options->ignore_transformations = exif.empty() ? 0 : 1;
  heif_image* rawImage = nullptr;
  if (libheif
          ->heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options.get())
          .code != heif_error_Ok) {
    return std::string("the HEIC image does not decode");
  }
  heif::Image image(rawImage);
  Pixels pixels;
  pixels.width = libheif->heif_image_get_width(image.get(), heif_channel_interleaved);
  pixels.height = libheif->heif_image_get_height(image.get(), heif_channel_interleaved);
  pixels.rows = libheif->heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &pixels.stride);
  if (!pixels.rows || pixels.width <= 0 || pixels.height <= 0 || pixels.width > kLargestSide ||
      pixels.height > kLargestSide)
    return std::string("the HEIC image has no pixels a JPEG can hold");

  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  bool made = compress(pixels, exif, icc, &out, &outSize);
  std::unique_ptr<unsigned char, decltype(&std::free)> owned(out, &std::free);
  if (!made || !out) return std::string("the JPEG could not be written");
  const auto* bytes = reinterpret_cast<const std::byte*>(out);
  return Bytes(bytes, bytes + outSize);
}

}  // namespace fotolode
