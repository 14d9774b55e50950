// A seekable output stream into a growing byte vector: what the archive
// tests write records and packs into.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "orv/Stream.h"

namespace ORV {

class MemoryOutputStream : public OutputStream {
 public:
  unsigned int Write(const void* buffer, unsigned int count, unsigned int size) override {
    const size_t bytes = size_t(count) * size;
    if (pos_ + bytes > data.size()) data.resize(pos_ + bytes);
    std::memcpy(data.data() + pos_, buffer, bytes);
    pos_ += bytes;
    return count;
  }
  bool IsEndOfStream() const override { return false; }
  bool IsSeekSupported() const override { return true; }
  OutputStream& operator<<(const Seek& seek) override {
    pos_ = size_t(int64_t(pos_) + seek.offset);
    return *this;
  }
  using OutputStream::operator<<;
  std::vector<uint8_t> data;

 private:
  size_t pos_ = 0;
};

}  // namespace ORV
