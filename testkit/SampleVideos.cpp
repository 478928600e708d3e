/*
 * Encodes tiny movies in memory with FFmpeg and patches fields in finished ones. Both encoding
 * functions follow one path: open a muxer over a growing byte buffer, configure and open the
 * codec, write the header, send frames while draining packets, flush the encoder with a null
 * frame, write the trailer and hand the buffer over. The steps must keep that order, and a failing
 * one gives no movie, with the Muxer releasing what was made so far. The patching functions find
 * the first sample entry and overwrite bytes in place, so the movie's length and box sizes stay as
 * they were.
 */
#include "SampleVideos.h"

#include <algorithm>
#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace fotolode::fixtures {

namespace {

// A seekable output in memory, so that the muxer can go back and write the movie's header.
struct MemoryOutput {
  Bytes bytes;
  // Where the next write lands; it may be inside the bytes already written, or past their end
  // after a seek.
  std::size_t position = 0;
};

// Write callback for AVIO: overwrites at the current position and grows the buffer only where the
// write passes its end. With 100 bytes held and the position at 90, writing 20 grows it to 110.
int writeTo(void* opaque, std::uint8_t* data, int size) {
  auto* out = static_cast<MemoryOutput*>(opaque);
  const auto count = static_cast<std::size_t>(size);
  if (out->bytes.size() < out->position + count) out->bytes.resize(out->position + count);
  std::memcpy(out->bytes.data() + out->position, data, count);
  out->position += count;
  return size;
}

// Seek callback for AVIO. A size query is answered without moving the position, and the force flag
// is masked off first because it may be combined with any whence. A target before the start is
// refused and leaves the position alone.
std::int64_t seekIn(void* opaque, std::int64_t offset, int whence) {
  auto* out = static_cast<MemoryOutput*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return static_cast<std::int64_t>(out->bytes.size());
  std::int64_t base = whence == SEEK_CUR   ? static_cast<std::int64_t>(out->position)
                      : whence == SEEK_END ? static_cast<std::int64_t>(out->bytes.size())
                                           : 0;
  if (base + offset < 0) return -1;
  out->position = static_cast<std::size_t>(base + offset);
  return base + offset;
}

// Owns every FFmpeg object of one encoding, so the functions below can return at any step. Members
// not yet made are null, which the free functions accept. Once opened it must stay where it is,
// since the I/O context keeps the address of its output.
struct Muxer {
  MemoryOutput output;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  ~Muxer() {
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    avformat_free_context(format);
    // The context doesn't free its buffer, and FFmpeg may have replaced the one it was given, so
    // the current pointer is freed, and before the context that holds it.
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

// Prepares the output, the container format and the reusable packet, but no stream or codec. On
// failure the caller just returns and the Muxer cleans up.
bool open(Muxer& muxer, std::string_view container) {
  constexpr int kBuffer = 64 * 1024;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
  if (!buffer) return false;
  muxer.io = avio_alloc_context(buffer, kBuffer, 1, &muxer.output, nullptr, writeTo, seekIn);
  if (!muxer.io) {
    // No context took the buffer over, so the Muxer's destructor would not find it.
    av_free(buffer);
    return false;
  }
  const std::string name(container);
  if (avformat_alloc_output_context2(&muxer.format, nullptr, name.c_str(), nullptr) < 0) return false;
  muxer.format->pb = muxer.io;
  // Marks the I/O context as the caller's, so that FFmpeg leaves closing it to the Muxer.
  muxer.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  muxer.packet = av_packet_alloc();
  return muxer.packet != nullptr;
}

// Moves every packet the encoder has ready into the container. Running out is success: EAGAIN
// means it wants another frame, EOF that it has been flushed.
bool drain(Muxer& muxer, AVStream* stream) {
  for (;;) {
    const int got = avcodec_receive_packet(muxer.codec, muxer.packet);
    if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
    if (got < 0) return false;
    // The muxer may have changed the stream's time base when the header was written. With a codec
    // base of 1/30 and a stream base of 1/15360, timestamp 3 becomes 1536; both are 0.1 seconds.
    av_packet_rescale_ts(muxer.packet, muxer.codec->time_base, stream->time_base);
    muxer.packet->stream_index = stream->index;
    // Takes over the packet's reference and leaves it blank, so the same packet can be received
    // into again.
    if (av_interleaved_write_frame(muxer.format, muxer.packet) < 0) return false;
  }
}

const AVCodec* encoderFor(SampleVideoCodec codec) {
  switch (codec) {
    case SampleVideoCodec::H264:
      // An FFmpeg built without libx264 still gives a movie, but an MPEG-4 one; callers that go on
      // to set options must look at the encoder's id, not at the codec asked for.
      if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) return x264;
      return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    case SampleVideoCodec::Mpeg4:
      return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    case SampleVideoCodec::Mjpeg:
      return avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  }
  return nullptr;
}

// The first picture in two halves, later ones in one colour, as packed RGB.
Bytes pictureOf(const SampleVideo& video, int index) {
  Bytes rgb(std::size_t{video.width} * video.height * 3);
  for (unsigned y = 0; y < video.height; ++y) {
    for (unsigned x = 0; x < video.width; ++x) {
      // The halves split at the integer half of the width: at 64, columns 0 to 31 are left; at 5,
      // only columns 0 and 1.
      const auto& colour = index > 0 ? video.later : (x < video.width / 2 ? video.left : video.right);
      std::byte* pixel = &rgb[(std::size_t{y} * video.width + x) * 3];
      for (int c = 0; c < 3; ++c) pixel[c] = static_cast<std::byte>(colour[static_cast<std::size_t>(c)]);
    }
  }
  return rgb;
}

// Where a movie's first picture description (its sample entry within 'stsd') begins.
std::optional<std::size_t> firstSampleEntry(const Bytes& movie) {
  const char tag[] = {'s', 't', 's', 'd'};
  // Searches byte by byte instead of walking the boxes. It starts at 4 because the box's size
  // precedes its tag: a tag at 100 means a box at 96 and an entry at 112.
  for (std::size_t at = 4; at + 4 <= movie.size(); ++at) {
    if (std::memcmp(movie.data() + at, tag, 4) != 0) continue;
    // size(4) 'stsd'(4) version and flags(4) entry count(4), then the entry: size(4) type(4)
    const std::size_t entry = at - 4 + 16;
    // Requires the entry's first 36 bytes to be there, which covers the codec tag at 4 and the
    // width and height at 32 to 35 that the patching functions write without further checks.
    if (entry + 36 <= movie.size()) return entry;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Bytes> sampleVideo(const SampleVideo& video) {
  // This setting holds for the whole process and stays after the call.
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* encoder = encoderFor(video.codec);
  if (!encoder) return std::nullopt;
  Muxer muxer;
  if (!open(muxer, video.container)) return std::nullopt;
  AVStream* stream = avformat_new_stream(muxer.format, nullptr);
  muxer.codec = avcodec_alloc_context3(encoder);
  if (!stream || !muxer.codec) return std::nullopt;
  const bool jpeg = encoder->id == AV_CODEC_ID_MJPEG;
  muxer.codec->width = static_cast<int>(video.width);
  muxer.codec->height = static_cast<int>(video.height);
  muxer.codec->pix_fmt = jpeg ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  muxer.codec->time_base = AVRational{1, video.framesPerSecond};
  muxer.codec->framerate = AVRational{video.framesPerSecond, 1};
  muxer.codec->gop_size = 12;
  muxer.codec->thread_count = 1;
  // Flat colours at a fine quantiser, so the colours survive the encoding.
  muxer.codec->qmin = 1;
  muxer.codec->qmax = 4;
  // Such containers keep the codec's parameters in their header instead of in the stream. The flag
  // has to be set before the codec is opened.
  if (muxer.format->oformat->flags & AVFMT_GLOBALHEADER) muxer.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // These are libx264's private options; the test is on the encoder found, so the MPEG-4 fallback
  // skips them.
  if (encoder->id == AV_CODEC_ID_H264) {
    av_opt_set(muxer.codec->priv_data, "preset", "ultrafast", 0);
    av_opt_set(muxer.codec->priv_data, "crf", "10", 0);
  }
  if (avcodec_open2(muxer.codec, encoder, nullptr) < 0) return std::nullopt;
  if (avcodec_parameters_from_context(stream->codecpar, muxer.codec) < 0) return std::nullopt;
  // Only a suggestion to the muxer, which may settle on another base when it writes the header.
  stream->time_base = muxer.codec->time_base;
  // Whole turns need no matrix, so 0 and 360 both leave the stream without one.
  if (video.turnClockwise % 360 != 0) {
    auto* matrix = reinterpret_cast<std::int32_t*>(
        av_stream_new_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
    if (!matrix) return std::nullopt;
    // This FFmpeg's muxer writes the matrix the other way round from how its demuxer reads it;
    // given so, the movie carries the matrix a phone writes for a clockwise turn (which FFmpeg's
    // own player shows as "rotation of -90 degrees" and turns clockwise).
    av_display_rotation_set(matrix, static_cast<double>(video.turnClockwise));
  }
  if (avformat_write_header(muxer.format, nullptr) < 0) return std::nullopt;

  muxer.frame = av_frame_alloc();
  if (!muxer.frame) return std::nullopt;
  muxer.frame->format = muxer.codec->pix_fmt;
  muxer.frame->width = muxer.codec->width;
  muxer.frame->height = muxer.codec->height;
  if (av_frame_get_buffer(muxer.frame, 0) < 0) return std::nullopt;
  SwsContext* converter =
      sws_getContext(muxer.codec->width, muxer.codec->height, AV_PIX_FMT_RGB24, muxer.codec->width, muxer.codec->height,
                     muxer.codec->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
  if (!converter) return std::nullopt;
  // Failures in the loop are noted here instead of returned at once, because the converter isn't
  // owned by the Muxer and must be freed first.
  bool written = true;
  for (int i = 0; i < video.frames && written; ++i) {
    // swscale's vector code reads whole words past the end of a row: the picture has room after it.
    Bytes rgb = pictureOf(video, i);
    rgb.resize(rgb.size() + 64);
    const std::uint8_t* planes[4] = {reinterpret_cast<const std::uint8_t*>(rgb.data()), nullptr, nullptr, nullptr};
    const int strides[4] = {static_cast<int>(video.width) * 3, 0, 0, 0};
    // The encoder may still hold the previous picture's buffers, so the frame gets its own before
    // being drawn over. The conversion counts as done only if it yields every row.
    written = av_frame_make_writable(muxer.frame) >= 0 &&
              sws_scale(converter, planes, strides, 0, muxer.codec->height, muxer.frame->data, muxer.frame->linesize) ==
                  muxer.codec->height;
    // Counted in the codec's time base: at 30 frames per second, picture 3 is shown at 0.1
    // seconds.
    muxer.frame->pts = i;
    written = written && avcodec_send_frame(muxer.codec, muxer.frame) >= 0 && drain(muxer, stream);
  }
  sws_freeContext(converter);
  // The null frame makes the encoder give up the packets it held back; they must be in the
  // container before the trailer is written.
  if (!written || avcodec_send_frame(muxer.codec, nullptr) < 0 || !drain(muxer, stream)) return std::nullopt;
  if (av_write_trailer(muxer.format) < 0) return std::nullopt;
  // Pushes anything left in the I/O buffer through the write callback before the bytes are moved
  // out.
  avio_flush(muxer.io);
  return std::move(muxer.output.bytes);
}

// Writes 0.4 seconds of silence as 16-bit mono PCM in a QuickTime container: four frames of 800
// samples at 8000 a second. The time base is one sample, so the frames start at 0, 800, 1600 and
// 2400.
std::optional<Bytes> sampleSoundOnlyMovie() {
  av_log_set_level(AV_LOG_QUIET);
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
  if (!encoder) return std::nullopt;
  Muxer muxer;
  if (!open(muxer, "mov")) return std::nullopt;
  AVStream* stream = avformat_new_stream(muxer.format, nullptr);
  muxer.codec = avcodec_alloc_context3(encoder);
  if (!stream || !muxer.codec) return std::nullopt;
  muxer.codec->sample_fmt = AV_SAMPLE_FMT_S16;
  muxer.codec->sample_rate = 8000;
  av_channel_layout_default(&muxer.codec->ch_layout, 1);
  muxer.codec->time_base = AVRational{1, 8000};
  if (avcodec_open2(muxer.codec, encoder, nullptr) < 0) return std::nullopt;
  if (avcodec_parameters_from_context(stream->codecpar, muxer.codec) < 0) return std::nullopt;
  stream->time_base = muxer.codec->time_base;
  if (avformat_write_header(muxer.format, nullptr) < 0) return std::nullopt;
  muxer.frame = av_frame_alloc();
  if (!muxer.frame) return std::nullopt;
  muxer.frame->format = muxer.codec->sample_fmt;
  muxer.frame->nb_samples = 800;
  muxer.frame->sample_rate = 8000;
  if (av_channel_layout_copy(&muxer.frame->ch_layout, &muxer.codec->ch_layout) < 0) return std::nullopt;
  if (av_frame_get_buffer(muxer.frame, 0) < 0) return std::nullopt;
  for (int i = 0; i < 4; ++i) {
    // 800 samples of two bytes each, in one channel.
    std::memset(muxer.frame->data[0], 0, 800 * 2);
    muxer.frame->pts = i * 800;
    if (avcodec_send_frame(muxer.codec, muxer.frame) < 0 || !drain(muxer, stream)) return std::nullopt;
  }
  if (avcodec_send_frame(muxer.codec, nullptr) < 0 || !drain(muxer, stream)) return std::nullopt;
  if (av_write_trailer(muxer.format) < 0) return std::nullopt;
  avio_flush(muxer.io);
  return std::move(muxer.output.bytes);
}

// Changes only the size stated in the sample entry, big-endian as the format has it: a width of
// 640 is written as 02 80. The encoded pictures keep their real size. A movie without a usable
// entry comes back unchanged.
Bytes withStatedVideoSize(Bytes movie, std::uint16_t width, std::uint16_t height) {
  if (auto entry = firstSampleEntry(movie)) {
    // size(4) type(4) reserved(6) reference index(2) version, revision, vendor, qualities (16)
    const std::size_t at = *entry + 32;
    movie[at] = static_cast<std::byte>(width >> 8);
    movie[at + 1] = static_cast<std::byte>(width & 0xFF);
    movie[at + 2] = static_cast<std::byte>(height >> 8);
    movie[at + 3] = static_cast<std::byte>(height & 0xFF);
  }
  return movie;
}

// Overwrites the entry's type, which follows its 4-byte size; the encoded data stays as it was. A
// name that isn't exactly four bytes, or a movie without a usable entry, changes nothing.
Bytes withVideoCodecTag(Bytes movie, std::string_view fourCc) {
  if (auto entry = firstSampleEntry(movie); entry && fourCc.size() == 4) {
    std::memcpy(movie.data() + *entry + 4, fourCc.data(), 4);
  }
  return movie;
}

}  // namespace fotolode::fixtures
