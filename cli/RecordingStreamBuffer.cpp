/*
 * Sets up no put area, so single characters arrive through overflow() and runs through xsputn();
 * each is copied before being passed on, and the target's result is returned.
 */
#include "RecordingStreamBuffer.h"

namespace fotolode::cli {

RecordingStreamBuffer::int_type RecordingStreamBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  recorded_.push_back(traits_type::to_char_type(c));
  return target_->sputc(traits_type::to_char_type(c));
}

std::streamsize RecordingStreamBuffer::xsputn(const char* text, std::streamsize count) {
  recorded_.append(text, static_cast<std::size_t>(count));
  return target_->sputn(text, count);
}

int RecordingStreamBuffer::sync() {
  return target_->pubsync();
}

}  // namespace fotolode::cli
