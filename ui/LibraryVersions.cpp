#include "ui/LibraryVersions.h"

#include <cstdio>
#include <string>

#include <jpeglib.h>
#include <libheif/heif.h>
#include <libheif/heif_version.h>
#include <openssl/crypto.h>
#include <sqlite3.h>
#include <unicode/uversion.h>
#include <QtGlobal>
#include <exiv2/version.hpp>

#include "platform/HeifLibrary.h"
#ifdef FOTOLODE_HAS_FFMPEG
extern "C" {
#include <libavutil/avutil.h>
}
#endif

namespace fotolode::ui {
namespace {

QString fromLibrary(const char* text) {
  return text ? QString::fromUtf8(text) : QString();
}

// 2001005 reads 2.1.5.
QString fromVersionNumber(long number) {
  return QStringLiteral("%1.%2.%3").arg(number / 1000000).arg(number / 1000 % 1000).arg(number % 1000);
}

}  // namespace

std::vector<LibraryVersions::Library> LibraryVersions::all() {
  std::vector<Library> libraries;
  libraries.push_back({QStringLiteral("Qt"), fromLibrary(qVersion())});
  // libplist has no call that tells its version; pkg-config told the build.
  libraries.push_back({QStringLiteral("libplist"), QStringLiteral(FOTOLODE_LIBPLIST_VERSION)});
  libraries.push_back({QStringLiteral("OpenSSL"), fromLibrary(OpenSSL_version(OPENSSL_VERSION_STRING))});
  libraries.push_back({QStringLiteral("SQLite"), fromLibrary(sqlite3_libversion())});
  UVersionInfo icu;
  u_getVersion(icu);
  char icuText[U_MAX_VERSION_STRING_LENGTH] = {};
  u_versionToString(icu, icuText);
  libraries.push_back({QStringLiteral("ICU"), fromLibrary(icuText)});
  // libheif is loaded on a HEIC's first decode; asking its version loads it now. Where this machine
  // has none, the version the program was built against stands.
  const auto* libheif = heif::HeifLibrary::functions();
  libraries.push_back({QStringLiteral("libheif"),
                       libheif ? fromLibrary(libheif->heif_get_version()) : QStringLiteral(LIBHEIF_VERSION)});
  libraries.push_back({QStringLiteral("Exiv2"), QString::fromStdString(Exiv2::versionString())});
  // libjpeg-turbo's library says nothing of its version; its header does.
  libraries.push_back({QStringLiteral("libjpeg-turbo"), fromVersionNumber(LIBJPEG_TURBO_VERSION_NUMBER)});
#ifdef FOTOLODE_HAS_FFMPEG
  libraries.push_back({QStringLiteral("FFmpeg"), fromLibrary(av_version_info())});
#endif
  return libraries;
}

QString LibraryVersions::programVersion() {
  return QStringLiteral(FOTOLODE_VERSION);
}

}  // namespace fotolode::ui
