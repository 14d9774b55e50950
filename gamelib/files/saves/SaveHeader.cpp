/*
 * Reads and writes header fields byte by byte, so the stored image does not depend on the
 * machine's byte order or on struct padding. The text and name setters zero their whole field
 * before filling it, so nothing of a longer earlier value stays behind.
 */
#include "gamelib/files/saves/SaveHeader.h"

#include <cstring>

namespace {
// Has no terminator, so sizeof gives exactly the 12 bytes compared and copied below.
const char kTag[12] = {'P', 'C', '_', 'S', 'I', 'G', 'N', 'A', 'T', 'U', 'R', 'E'};
}

void SKD_SaveHeader::Clear() { std::memset(bytes, 0, sizeof bytes); }

uint32_t SKD_SaveHeader::GetKind() const {
  // The top byte is made unsigned before its shift, because 0x80 shifted by 24 does not fit a
  // signed int.
  return bytes[24] | (bytes[25] << 8) | (bytes[26] << 16) | (static_cast<uint32_t>(bytes[27]) << 24);
}

void SKD_SaveHeader::SetKind(uint32_t kind) {
  for (int i = 0; i < 4; ++i) bytes[24 + i] = static_cast<uint8_t>(kind >> (8 * i));
}

void SKD_SaveHeader::GetText(char* out, size_t capacity) const {
  if (!out || !capacity) return;
  size_t n = 0;
  // Testing n + 1 keeps room for the terminator: a capacity of 10 yields at most 9 characters.
  while (n + 1 < capacity && n < KD_SAVE_TEXT_SIZE - 1 && bytes[KD_SAVE_TEXT_OFFSET + n]) {
    out[n] = static_cast<char>(bytes[KD_SAVE_TEXT_OFFSET + n]);
    ++n;
  }
  out[n] = 0;
}

void SKD_SaveHeader::SetText(const char* text) {
  std::memset(bytes + KD_SAVE_TEXT_OFFSET, 0, KD_SAVE_TEXT_SIZE);
  for (size_t i = 0; text && i < KD_SAVE_TEXT_SIZE - 1 && text[i]; ++i)
    bytes[KD_SAVE_TEXT_OFFSET + i] = static_cast<uint8_t>(text[i]);
}

void SKD_SaveHeader::GetName(char16_t (&out)[KD_SAVE_NAME_UNITS]) const {
  size_t n = 0;
  for (; n < KD_SAVE_NAME_MAX; ++n) {
    const uint8_t* at = bytes + KD_SAVE_NAME_OFFSET + 2 * n;
    char16_t c = static_cast<char16_t>(at[0] | (at[1] << 8));
    if (!c) break;
    out[n] = c;
  }
  // Fills the rest with zeros; since n stops at 127, unit 127 is always zero.
  for (; n < KD_SAVE_NAME_UNITS; ++n) out[n] = 0;
}

void SKD_SaveHeader::SetName(const char16_t* name) {
  std::memset(bytes + KD_SAVE_NAME_OFFSET, 0, 2 * KD_SAVE_NAME_UNITS);
  for (size_t i = 0; name && i < KD_SAVE_NAME_MAX && name[i]; ++i) {
    bytes[KD_SAVE_NAME_OFFSET + 2 * i] = static_cast<uint8_t>(name[i]);
    bytes[KD_SAVE_NAME_OFFSET + 2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
}

bool SKD_SaveHeader::HasSignature() const {
  if (std::memcmp(bytes, kTag, sizeof kTag) != 0) return false;
  for (uint32_t i = sizeof kTag; i < KD_SAVE_SIGNATURE_SIZE; ++i)
    if (bytes[i]) return false;
  return true;
}

void SKD_SaveHeader::SetSignature() {
  ClearSignature();
  std::memcpy(bytes, kTag, sizeof kTag);
}

void SKD_SaveHeader::ClearSignature() { std::memset(bytes, 0, KD_SAVE_SIGNATURE_SIZE); }
