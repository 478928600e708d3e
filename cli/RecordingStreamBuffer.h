#pragma once

#include <streambuf>
#include <string>

namespace fotolode::cli {

// Passes everything written on to another stream's buffer as it comes, and keeps a copy: what
// standard error said can be told again once the command has ended.
class RecordingStreamBuffer : public std::streambuf {
 public:
  explicit RecordingStreamBuffer(std::streambuf* target) : target_(target) {}

  const std::string& recorded() const { return recorded_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  std::streambuf* target_;
  std::string recorded_;
};

}  // namespace fotolode::cli
