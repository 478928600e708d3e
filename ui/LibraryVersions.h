#pragma once

#include <vector>

#include <QString>

namespace fotolode::ui {

// The libraries the program is built on, each with the version it runs with: asked of the library
// itself where it can say, else the version it was built against.
class LibraryVersions {
 public:
  struct Library {
    QString name;
    QString version;
    bool operator==(const Library&) const = default;
  };

  // Qt, libplist, OpenSSL, SQLite, ICU, libheif, Exiv2, libjpeg-turbo and, where the build links
  // it, FFmpeg, in that order.
  static std::vector<Library> all();
  // The program's own version, from the project's.
  static QString programVersion();
};

}  // namespace fotolode::ui
