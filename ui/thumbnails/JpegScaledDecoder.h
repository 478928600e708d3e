#pragma once

#include <QIODevice>
#include <QImage>
#include <QSize>

namespace fotolode::ui {

// A JPEG decoded by libjpeg-turbo straight into the pixels a cell paints, at the smallest of its
// scales (an eighth to the whole) that still covers `atLeast`. Read through a large buffer of its
// own: libjpeg-turbo takes its fast Huffman path only while enough bytes wait in the buffer, which
// Qt's reader (4 KB at a time) seldom gives it. The photo's orientation is the caller's to apply.
// A null image for what it does not decode (a CMYK JPEG, damaged bytes); the caller may then try
// another decoder.
class JpegScaledDecoder {
 public:
  static QImage decode(QIODevice& device, QSize atLeast);
};

}  // namespace fotolode::ui
