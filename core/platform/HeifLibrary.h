#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <libheif/heif.h>

namespace fotolode::heif {

// Every libheif call the program and its test kit make, each named and typed as libheif's header
// declares it, so that a call whose signature drifted fails to compile rather than at run time.
#define FOTOLODE_HEIF_FUNCTIONS(X)                    \
  X(heif_get_version)                                 \
  X(heif_check_filetype)                              \
  X(heif_context_alloc)                               \
  X(heif_context_free)                                \
  X(heif_context_read_from_memory_without_copy)       \
  X(heif_context_set_maximum_image_size_limit)        \
  X(heif_context_get_primary_image_handle)            \
  X(heif_image_handle_release)                        \
  X(heif_image_handle_get_width)                      \
  X(heif_image_handle_get_height)                     \
  X(heif_image_handle_get_list_of_metadata_block_IDs) \
  X(heif_image_handle_get_metadata_size)              \
  X(heif_image_handle_get_metadata)                   \
  X(heif_image_handle_get_color_profile_type)         \
  X(heif_image_handle_get_raw_color_profile_size)     \
  X(heif_image_handle_get_raw_color_profile)          \
  X(heif_image_handle_get_number_of_thumbnails)       \
  X(heif_image_handle_get_list_of_thumbnail_IDs)      \
  X(heif_image_handle_get_thumbnail)                  \
  X(heif_decoding_options_alloc)                      \
  X(heif_decoding_options_free)                       \
  X(heif_decode_image)                                \
  X(heif_image_release)                               \
  X(heif_image_get_width)                             \
  X(heif_image_get_height)                            \
  X(heif_image_get_plane_readonly)                    \
  X(heif_image_create)                                \
  X(heif_image_add_plane)                             \
  X(heif_image_get_plane)                             \
  X(heif_context_get_encoder_for_format)              \
  X(heif_encoder_release)                             \
  X(heif_encoder_set_lossy_quality)                   \
  X(heif_context_encode_image)                        \
  X(heif_context_encode_thumbnail)                    \
  X(heif_context_add_exif_metadata)                   \
  X(heif_context_write)

// libheif, loaded the first time a HEIC is read rather than at every start: it and the codecs it
// brings (libde265, x265, dav1d, aom) cost a run that never meets a HEIC several milliseconds of
// mapping, relocation and static set-up. Loaded once, kept until the process ends (its codecs keep
// threads and state of their own), and never from a path: only the system's search finds it.
class HeifLibrary {
 public:
  struct Functions {
#define FOTOLODE_HEIF_FIELD(name) decltype(&::name) name = nullptr;
    FOTOLODE_HEIF_FUNCTIONS(FOTOLODE_HEIF_FIELD)
#undef FOTOLODE_HEIF_FIELD
  };

  // The one file asked for, by its soname.
  static constexpr const char* kFileName = "libheif.so.1";
  // What a photo that needs libheif gets where it is missing.
  static constexpr const char* kUnavailable = "HEIC pictures cannot be read here";

  // What opening a library by its soname gave: every call, or why not (the loader's own words, or
  // the first call the library lacks).
  struct Opened {
    std::optional<Functions> functions;
    std::string failure;
  };

  // The calls, loading libheif on the first use; null where this machine has no libheif or one
  // without a call the program makes (logged once, the first time).
  static const Functions* functions();
  // Opens `soname` by the system's search and resolves the calls in it. functions() opens
  // kFileName and nothing else; tests open other names to see the failures.
  static Opened open(const char* soname);
  // Whether `bytes` begin with a file type box, without which libheif takes nothing for a HEIF:
  // asked first, so that a JPEG or a listing never loads the library.
  static bool beginsWithFileType(const unsigned char* bytes, std::size_t size);
  // Whether this process has libheif mapped, without loading it.
  static bool isLoaded();
};

}  // namespace fotolode::heif
