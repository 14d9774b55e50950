// The 380-byte header of "savedata.dat", kept as its byte image with
// accessors at fixed offsets (numbers little-endian):
//
//   0   12  signature tag "PC_SIGNATURE" (set when a written save is closed)
//   12  4   0
//   16  4   0              (bytes 0..19 form the signature record)
//   20  1   state of the last header read when this one was written
//           (1 read whole, 2 could not be read, 0 new); never interpreted
//   21  3   0
//   24  4   kind: 1 game data, 2 progression save
//   28  96  narrow text given at creation, zero-padded
//   124 256 save name, UTF-16, zero-terminated, at most 127 units
//   380     data
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
  KD_SAVE_HEADER_SIZE = 380,
  KD_SAVE_SIGNATURE_SIZE = 20,
  KD_SAVE_TEXT_OFFSET = 28,
  KD_SAVE_TEXT_SIZE = 96,
  KD_SAVE_NAME_OFFSET = 124,
  KD_SAVE_NAME_UNITS = 128,     // room in the header, terminator included
  KD_SAVE_NAME_MAX = 127,       // longest storable save name
  KD_SAVE_DATA_START = KD_SAVE_HEADER_SIZE,
};

// Save operation results.
enum : int {
  KD_SAVE_OK = 0,
  KD_SAVE_CORRUPT = 2,
  KD_SAVE_FAILED = 6,
  KD_SAVE_NOT_FOUND = 7,
  KD_SAVE_CLOSE_FAILED = -1,  // also a failed delete
  KD_SAVE_NOT_OPEN = -2,      // a seek on a closed save
};

struct SKD_SaveHeader {
  uint8_t bytes[KD_SAVE_HEADER_SIZE];

  void Clear();
  uint8_t GetState() const { return bytes[20]; }
  void SetState(uint8_t state) { bytes[20] = state; }
  uint32_t GetKind() const;
  void SetKind(uint32_t kind);
  // The creation text, terminated (at most 95 characters are kept).
  void GetText(char* out, size_t capacity) const;
  void SetText(const char* text);
  // The save name, always terminated within KD_SAVE_NAME_UNITS units.
  void GetName(char16_t (&out)[KD_SAVE_NAME_UNITS]) const;
  // Stores at most KD_SAVE_NAME_MAX units.
  void SetName(const char16_t* name);
  // The signature record: the tag followed by two zero words.
  bool HasSignature() const;
  void SetSignature();
  void ClearSignature();
};
