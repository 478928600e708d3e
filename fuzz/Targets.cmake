# Every fuzz target and its source, one pair a line: read by the libFuzzer build and by the
# replay of their inputs.
set(FOTOLODE_FUZZ_TARGETS
  fuzz_property_list PropertyListFuzzer.cpp
  fuzz_file_archive FileArchiveFuzzer.cpp
  fuzz_legacy_manifest LegacyManifestFuzzer.cpp
  fuzz_mbdb_reader ManifestMbdbFuzzer.cpp
  fuzz_keybag KeybagFuzzer.cpp
  fuzz_decrypting_file DecryptingFileFuzzer.cpp
  fuzz_heic_conversion HeicConversionFuzzer.cpp
  fuzz_photo_library_rows PhotoLibraryRowFuzzer.cpp
  fuzz_quicktime_boxes QuickTimeBoxFuzzer.cpp
  fuzz_video_frame VideoFrameFuzzer.cpp
  fuzz_thumbnail_cache_file ThumbnailCacheFileFuzzer.cpp
  fuzz_photo_metadata PhotoMetadataFuzzer.cpp
  fuzz_digest_cache_file DigestCacheFileFuzzer.cpp)
