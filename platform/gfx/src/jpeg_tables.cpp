#include "jpeg_tables.h"

namespace pl::gfx::detail {

namespace {

constexpr uint8_t kDht = 0xC4;
constexpr uint8_t kSos = 0xDA;
constexpr uint8_t kEoi = 0xD9;

bool IsRestart(uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }
// Markers that stand alone, without a length: SOI, TEM and the restarts.
bool StandsAlone(uint8_t marker) { return marker == 0xD8 || marker == 0x01 || IsRestart(marker); }

bool TablesOfSegment(const uint8_t* p, size_t length) {
  size_t at = 0;
  while (at < length) {
    if (length - at < 17) return false;
    const uint8_t tableClass = p[at] >> 4, slot = p[at] & 15;
    if (tableClass > 1 || slot > 3) return false;
    uint32_t symbols = 0;
    for (int i = 1; i <= 16; ++i) symbols += p[at + i];
    if (symbols > 256) return false;
    at += 17;
    if (length - at < symbols) return false;
    at += symbols;
  }
  return true;
}

}  // namespace

bool JpegHuffmanTablesValid(const uint8_t* data, size_t size) {
  size_t at = 2;  // after SOI
  while (at < size) {
    if (data[at] != 0xFF) return false;
    while (at < size && data[at] == 0xFF) ++at;  // fill bytes
    if (at >= size) return false;
    const uint8_t marker = data[at++];
    if (marker == kEoi) return true;
    if (StandsAlone(marker)) continue;
    if (size - at < 2) return false;
    const size_t length = static_cast<size_t>(data[at]) << 8 | data[at + 1];
    if (length < 2 || size - at < length) return false;
    if (marker == kDht && !TablesOfSegment(data + at + 2, length - 2)) return false;
    at += length;
    if (marker == kSos) {
      // Entropy-coded data up to the next marker other than a stuffed zero
      // or a restart; progressive files put further tables between scans.
      while (at + 1 < size && !(data[at] == 0xFF && data[at + 1] != 0 && !IsRestart(data[at + 1]))) ++at;
      if (at + 1 >= size) return true;  // no end marker: the decoder stops at the end of the data
    }
  }
  return true;
}

}  // namespace pl::gfx::detail
