/*
 * Turns the start of a QuickTime/MP4 movie into one upright, scaled RGB picture. firstFrame wraps
 * the content in an IoSource, through which FFmpeg reads and seeks by way of readPacket and
 * seekTo, opens the demuxer on it and picks a video track. decodeFirst then feeds that track's
 * packets to a decoder until a picture is due, and scaledFrame sizes, packs and turns it. Limits
 * on bytes, packets, sides and pixels bound the work a movie can ask for. The IoSource is shared
 * by pointer, so it has to outlive the contexts that read through it.
 */
#include "items/VideoFrameDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "items/MediaContentReader.h"

namespace fotolode {

namespace {

constexpr int kIoBufferBytes = 64 * 1024;
// The movie header is read, not probed: these bound what the demuxer looks at for anything else.
constexpr std::int64_t kProbeBytes = 1024 * 1024;
// One second, as FFmpeg counts this limit in millionths.
constexpr std::int64_t kAnalyzeMicroseconds = 1'000'000;
// Every read of the demuxer, together: far beyond the header and first packets of a real video.
constexpr std::uint64_t kLargestBytesRead = std::uint64_t{512} * 1024 * 1024;
// Room after each scaled row for swscale's overreaching stores (up to a vector register's width).
constexpr std::size_t kRowSlackBytes = 64;

// The same codecs in two forms: decodeFirst tests the ids, while the names go to the demuxer as
// its codec_whitelist. A change to one list belongs in the other too.
constexpr std::array kCodecs = {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_MPEG4, AV_CODEC_ID_MJPEG,
                                AV_CODEC_ID_PRORES};
constexpr const char* kCodecNames = "h264,hevc,mpeg4,mjpeg,prores";
constexpr const char* kDemuxerNames = "mov,mp4,m4v,3gp";

// Outside input would otherwise fill standard error with FFmpeg's complaints.
void quietenFfmpeg() {
  // The log level belongs to the whole process, not to one context, so it is set once however many
  // threads decode.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// The state behind FFmpeg's opaque pointer. `position` is where the next read starts and moves
// with seeks; `bytesRead` only grows, so going back over the same bytes still counts towards the
// ceiling.
struct IoSource {
  MediaContentReader reader;
  std::uint64_t position = 0;
  std::uint64_t bytesRead = 0;
};

int readPacket(void* opaque, std::uint8_t* buffer, int size) {
  auto* source = static_cast<IoSource*>(opaque);
  if (size <= 0) return 0;
  // Tested before the read, so the total may pass the ceiling by at most the one read that crosses
  // it; the next call fails.
  if (source->bytesRead > kLargestBytesRead) return AVERROR(EIO);
  std::optional<std::size_t> got =
      source->reader.read(source->position, reinterpret_cast<std::byte*>(buffer), static_cast<std::size_t>(size));
  if (!got) return AVERROR(EIO);
  // FFmpeg expects its own end-of-file code here, not a count of 0. A short read is fine: the
  // count is returned and the next call carries on from there.
  if (*got == 0) return AVERROR_EOF;
  source->position += *got;
  source->bytesRead += *got;
  return static_cast<int>(*got);
}

std::int64_t seekTo(void* opaque, std::int64_t offset, int whence) {
  auto* source = static_cast<IoSource*>(opaque);
  const std::optional<std::uint64_t> size = source->reader.size();
  // FFmpeg may add this flag to any `whence`; left in, it would make the comparisons below miss.
  whence &= ~AVSEEK_FORCE;
  // A question, not a move: the size is answered and `position` stays as it was.
  if (whence == AVSEEK_SIZE) return size ? static_cast<std::int64_t>(*size) : AVERROR(ENOSYS);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) {
    base = static_cast<std::int64_t>(source->position);
  } else if (whence == SEEK_END) {
    if (!size) return AVERROR(ENOSYS);
    base = static_cast<std::int64_t>(*size);
  } else if (whence != SEEK_SET) {
    return AVERROR(EINVAL);
  }
  // Only a positive offset can overflow, so it is compared against the room left above `base`
  // before anything is added. A target before the start is refused: base 100 with offset -150
  // gives -50. A target past the end is accepted, and the next read deals with it.
  if ((offset > 0 && base > std::numeric_limits<std::int64_t>::max() - offset) || base + offset < 0) {
    return AVERROR(EINVAL);
  }
  source->position = static_cast<std::uint64_t>(base + offset);
  return base + offset;
}

// FFmpeg may replace the buffer it was given with another, so the one freed is the one the context
// holds now. avio_context_free leaves the buffer alone, hence the two steps.
struct IoContextFree {
  void operator()(AVIOContext* context) const {
    av_freep(&context->buffer);
    avio_context_free(&context);
  }
};
struct FormatClose {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ScalerFree {
  void operator()(SwsContext* context) const { sws_freeContext(context); }
};

bool withinCeiling(std::int64_t width, std::int64_t height) {
  // The signs are tested first because a negative side cast to unsigned would become a huge
  // number.
  return width > 0 && height > 0 && width <= VideoFrameDecoder::kLargestSide &&
         height <= VideoFrameDecoder::kLargestSide &&
         static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= VideoFrameDecoder::kLargestPixels;
}

// Quarter turns clockwise that make the stored picture upright.
int quarterTurnsOf(const AVStream* stream) {
  std::size_t size = 0;
  const std::uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!matrix || size < 9 * sizeof(std::int32_t)) return 0;
  std::array<std::int32_t, 9> values{};
  std::memcpy(values.data(), matrix, sizeof values);
  // FFmpeg answers the counter-clockwise angle; NaN where the matrix is degenerate.
  const double counterClockwise = av_display_rotation_get(values.data());
  if (!std::isfinite(counterClockwise)) return 0;
  // FFmpeg's angle is negated to run clockwise and rounded to the nearest quarter, so 88 degrees
  // counts as 90. An angle of -90 gives 1; an angle of 90 gives -1, which the next line brings to
  // 3, since % keeps the sign in C++.
  const long quarters = std::lround(-counterClockwise / 90.0);
  return static_cast<int>(((quarters % 4) + 4) % 4);
}

// The picture turned clockwise by `quarters` quarter turns.
VideoFrame turned(VideoFrame frame, int quarters) {
  if (quarters == 0) return frame;
  const std::uint32_t w = frame.width;
  const std::uint32_t h = frame.height;
  VideoFrame out;
  // Odd turns swap the sides. With one turn, a 3 by 2 picture becomes 2 by 3 and its top-left
  // pixel (0,0) lands at (1,0), the top right; with three turns it lands at (0,2), the bottom
  // left.
  out.width = quarters == 2 ? w : h;
  out.height = quarters == 2 ? h : w;
  out.rgb.resize(frame.rgb.size());
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint32_t tx = 0;
      std::uint32_t ty = 0;
      if (quarters == 1) {
        tx = h - 1 - y;
        ty = x;
      } else if (quarters == 2) {
        tx = w - 1 - x;
        ty = h - 1 - y;
      } else {
        tx = y;
        ty = w - 1 - x;
      }
      const std::size_t from = (std::size_t{y} * w + x) * 3;
      const std::size_t to = (std::size_t{ty} * out.width + tx) * 3;
      std::memcpy(&out.rgb[to], &frame.rgb[from], 3);
    }
  }
  return out;
}

// The size that fits a square of `edge`, keeping the shape, never larger than the picture.
std::pair<int, int> fitted(double width, double height, int edge) {
  if (width <= edge && height <= edge) {
    return {std::max(1, static_cast<int>(std::lround(width))), std::max(1, static_cast<int>(std::lround(height)))};
  }
  // The tighter side decides: 1920 by 1080 into 256 scales by 0.1333 to 256 by 144. The clamp
  // keeps a very thin picture at least one pixel wide: 10000 by 10 would otherwise round to a
  // height of 0.
  const double scale = std::min(edge / width, edge / height);
  return {std::clamp(static_cast<int>(std::lround(width * scale)), 1, edge),
          std::clamp(static_cast<int>(std::lround(height * scale)), 1, edge)};
}

Result<VideoFrame, VideoFrameFailure> scaledFrame(const AVFrame& frame, const AVStream& stream,
                                                  const AVCodecContext& codec, int edge) {
  // The decoded picture is measured again, as its size can differ from the header's or be the
  // first one known.
  if (!withinCeiling(frame.width, frame.height)) return VideoFrameFailure::TooLarge;
  const auto format = static_cast<AVPixelFormat>(frame.format);
  if (format == AV_PIX_FMT_NONE || !sws_isSupportedInput(format)) return VideoFrameFailure::Undecodable;
  // The pixel shape comes from the picture itself, else the track, else the decoder. It stretches
  // only the width: 720 stored pixels at 16:15 are shown as 768.
  AVRational aspect = frame.sample_aspect_ratio;
  if (aspect.num <= 0 || aspect.den <= 0) aspect = stream.sample_aspect_ratio;
  if (aspect.num <= 0 || aspect.den <= 0) aspect = codec.sample_aspect_ratio;
  double shownWidth = frame.width;
  // A pixel shape out of all reason is taken as square.
  if (aspect.num > 0 && aspect.den > 0 && av_q2d(aspect) > 0.1 && av_q2d(aspect) < 10) shownWidth *= av_q2d(aspect);
  const int quarters = quarterTurnsOf(&stream);
  // Fitted as shown, then scaled to that size before the turn.
  const bool sideways = quarters % 2 == 1;
  // `edge` bounds the picture as seen, so a sideways one is fitted with its sides swapped and the
  // result swapped back for the scaler. 1920 by 1080 with one turn fits 256 as 144 by 256, is
  // scaled to 256 by 144, and the turn makes it 144 by 256.
  auto [fitWidth, fitHeight] =
      sideways ? fitted(frame.height, shownWidth, edge) : fitted(shownWidth, frame.height, edge);
  const int width = sideways ? fitHeight : fitWidth;
  const int height = sideways ? fitWidth : fitHeight;
  std::unique_ptr<SwsContext, ScalerFree> scaler(sws_getContext(
      frame.width, frame.height, format, width, height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!scaler) return VideoFrameFailure::Undecodable;
  // swscale's vector code stores whole words at the end of a row, past its last pixel: the rows
  // it writes have room after them, as FFmpeg's own pictures do, and are packed afterwards.
  const std::size_t rowBytes = std::size_t{static_cast<std::uint32_t>(width)} * 3;
  // Rounded up to a multiple of 64 with the slack included: a width of 256 has 768 bytes in a row
  // and a stride of 832.
  const std::size_t stride = (rowBytes + kRowSlackBytes + 63) / 64 * 64;
  Bytes padded(stride * static_cast<std::size_t>(height));
  std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(padded.data()), nullptr, nullptr, nullptr};
  int strides[4] = {static_cast<int>(stride), 0, 0, 0};
  // swscale returns the number of rows written; fewer than asked would leave part of the picture
  // unfilled.
  if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) != height) {
    return VideoFrameFailure::Undecodable;
  }
  VideoFrame out;
  out.width = static_cast<std::uint32_t>(width);
  out.height = static_cast<std::uint32_t>(height);
  out.rgb.resize(rowBytes * out.height);
  for (std::size_t row = 0; row < out.height; ++row) {
    std::memcpy(&out.rgb[row * rowBytes], &padded[row * stride], rowBytes);
  }
  return turned(std::move(out), quarters);
}

bool isAllowed(AVCodecID id) {
  return std::find(kCodecs.begin(), kCodecs.end(), id) != kCodecs.end();
}

Result<VideoFrame, VideoFrameFailure> decodeFirst(AVFormatContext& format, const AVStream& stream, int edge,
                                                  const VideoFrameDecoder::Admission& admit) {
  const AVCodecParameters& parameters = *stream.codecpar;
  if (!isAllowed(parameters.codec_id)) return VideoFrameFailure::UnsupportedCodec;
  // A size the header leaves out is checked on the picture, and the decoder itself keeps to the
  // ceiling of pixels meanwhile.
  const bool sizeStated = parameters.width > 0 || parameters.height > 0;
  // One side given is enough to count as stated, so 1920 by 0 fails here instead of passing as
  // unknown.
  if (sizeStated && !withinCeiling(parameters.width, parameters.height)) return VideoFrameFailure::TooLarge;
  const AVCodec* decoder = avcodec_find_decoder(parameters.codec_id);
  if (!decoder) return VideoFrameFailure::UnsupportedCodec;
  std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), &parameters) < 0) return VideoFrameFailure::Undecodable;
  // FFmpeg's frame threading holds pictures back while its threads fill, which only delays a
  // search for one picture.
  codec->thread_count = 1;
  codec->max_pixels = static_cast<std::int64_t>(VideoFrameDecoder::kLargestPixels);
  codec->pkt_timebase = stream.time_base;
  std::shared_ptr<void> admitted;
  if (admit) {
    // Called before the decoder is opened, with the header's size, which is 0 by 0 where the
    // header gives none. The returned pointer is only held until this function returns; its value
    // is not tested, so a null one does not stop the decode.
    admitted = admit(static_cast<std::uint32_t>(parameters.width), static_cast<std::uint32_t>(parameters.height));
  }
  const int opened = avcodec_open2(codec.get(), decoder, nullptr);
  if (opened < 0) return VideoFrameFailure::Undecodable;

  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!packet || !frame) return VideoFrameFailure::Undecodable;
  // A picture before the start (the lead-in an edit list hides) is not shown; the first at or after it is.
  auto take = [&]() -> std::optional<Result<VideoFrame, VideoFrameFailure>> {
    for (;;) {
      const int received = avcodec_receive_frame(codec.get(), frame.get());
      // Needing more input and failing to decode are treated alike: the loop below goes on to the
      // next packet.
      if (received < 0) return std::nullopt;
      const std::int64_t at = frame->best_effort_timestamp;
      // AV_NOPTS_VALUE is itself negative, so it is ruled out first; a picture without a time is
      // taken. With times -2, -1 and 0, the third picture is the one used.
      if (at != AV_NOPTS_VALUE && at < 0) {
        av_frame_unref(frame.get());
        continue;
      }
      return scaledFrame(*frame, stream, *codec, edge);
    }
  };
  bool draining = false;
  for (int packets = 0; packets < VideoFrameDecoder::kLargestPackets && !draining; ++packets) {
    const int read = av_read_frame(&format, packet.get());
    if (read < 0) {
      draining = true;
      // A null packet tells the decoder that no more input comes, so it gives up the pictures it
      // held back for reordering. take() then runs one last time before `draining` ends the loop.
      // A read error is handled as the end, too.
      avcodec_send_packet(codec.get(), nullptr);
    } else {
      const bool ours = packet->stream_index == stream.index;
      // The result is ignored, so a damaged packet does not end the search. take() has emptied the
      // decoder since the last send, which leaves it ready for input.
      if (ours) avcodec_send_packet(codec.get(), packet.get());
      av_packet_unref(packet.get());
      if (!ours) continue;
    }
    // A failure from scaledFrame also fills the optional and ends the search; only an empty one
    // asks for another packet.
    if (auto picture = take()) return std::move(*picture);
  }
  return VideoFrameFailure::Undecodable;
}

}  // namespace

const char* describe(VideoFrameFailure failure) {
  switch (failure) {
    case VideoFrameFailure::NoContent:
      return "no bytes";
    case VideoFrameFailure::NotAVideo:
      return "not a movie with a video track";
    case VideoFrameFailure::UnsupportedCodec:
      return "a codec not read";
    case VideoFrameFailure::TooLarge:
      return "a picture too large";
    case VideoFrameFailure::Undecodable:
      return "no picture decoded";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so compilers can
  // warn when a new failure lacks its text.
  return "no picture decoded";
}

Result<VideoFrame, VideoFrameFailure> VideoFrameDecoder::firstFrame(MediaContent content,
                                                                    std::optional<std::uint64_t> streamSize, int edge,
                                                                    const Admission& admit) {
  if (edge <= 0) return VideoFrameFailure::Undecodable;
  // Declared before `io` and `format`, and therefore destroyed after both, which hold its address
  // or read through it.
  IoSource source{MediaContentReader(std::move(content), streamSize)};
  if (!source.reader.valid()) return VideoFrameFailure::NoContent;
  quietenFfmpeg();

  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  if (!buffer) return VideoFrameFailure::Undecodable;
  AVIOContext* rawIo = avio_alloc_context(buffer, kIoBufferBytes, 0, &source, readPacket, nullptr, seekTo);
  if (!rawIo) {
    // Until the context exists, the buffer still belongs to this function.
    av_free(buffer);
    return VideoFrameFailure::Undecodable;
  }
  std::unique_ptr<AVIOContext, IoContextFree> io(rawIo);
  // The reads only ever go through `io`: no protocol opens anything, no reference to another file
  // is followed, and only the QuickTime/MP4 demuxer reads, never one guessed from the bytes.
  AVFormatContext* rawFormat = avformat_alloc_context();
  if (!rawFormat) return VideoFrameFailure::Undecodable;
  rawFormat->pb = io.get();
  // Marks `pb` as the caller's, so closing the format leaves it for `io` to free.
  rawFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
  rawFormat->probesize = kProbeBytes;
  rawFormat->max_analyze_duration = kAnalyzeMicroseconds;
  AVDictionary* rawOptions = nullptr;
  av_dict_set(&rawOptions, "format_whitelist", kDemuxerNames, 0);
  av_dict_set(&rawOptions, "codec_whitelist", kCodecNames, 0);
  av_dict_set(&rawOptions, "protocol_whitelist", "none", 0);
  av_dict_set(&rawOptions, "enable_drefs", "0", 0);
  av_dict_set(&rawOptions, "use_absolute_path", "0", 0);
  const AVInputFormat* movie = av_find_input_format("mov");
  if (!movie) {
    av_dict_free(&rawOptions);
    avformat_free_context(rawFormat);
    return VideoFrameFailure::NotAVideo;
  }
  // Frees the context itself when it fails.
  const int opened = avformat_open_input(&rawFormat, nullptr, movie, &rawOptions);
  // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not the
  // open succeeded.
  av_dict_free(&rawOptions);
  if (opened < 0) return VideoFrameFailure::NotAVideo;
  std::unique_ptr<AVFormatContext, FormatClose> format(rawFormat);

  const AVStream* video = nullptr;
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVStream* stream = format->streams[i];
    // Cover art is stored as a video stream with this mark; without the test, it could be taken
    // for the movie.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      video = stream;
      break;
    }
  }
  if (!video) return VideoFrameFailure::NotAVideo;
  // Only the video's packets are read.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (format->streams[i] != video) format->streams[i]->discard = AVDISCARD_ALL;
  }
  return decodeFirst(*format, *video, edge, admit);
}

Result<VideoFrame, VideoFrameFailure> VideoFrameDecoder::firstFrame(ByteView bytes, int edge) {
  // The bytes are copied, so the content owns what it reads and does not lean on the caller's
  // view.
  return firstFrame(Bytes(bytes.begin(), bytes.end()), std::nullopt, edge);
}

}  // namespace fotolode
