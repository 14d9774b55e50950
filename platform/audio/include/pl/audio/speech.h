// The voice codec: Speex in narrowband (8000 Hz) or wideband (16000 Hz)
// mode over 20 ms frames of 16-bit mono samples. The online voice chat
// encodes every captured frame with it and decodes what other players
// send, with perceptual enhancement on.
#pragma once
#include <cstddef>
#include <cstdint>

#include "pl/export.h"

namespace pl::audio {

struct SpeechEncoder;
struct SpeechDecoder;

// quality 0..10; null on failure.
PL_API SpeechEncoder* SpeechEncoderCreate(bool wideband, int quality);
PL_API void SpeechEncoderFree(SpeechEncoder* e);
// Samples per frame (160 narrowband, 320 wideband) and bits per second.
PL_API int SpeechEncoderFrameSize(const SpeechEncoder* e);
PL_API int SpeechEncoderBitRate(const SpeechEncoder* e);
// One frame of FrameSize samples into at most capacity bytes; the bytes
// written, or -1 when they do not fit.
PL_API int SpeechEncode(SpeechEncoder* e, const int16_t* frame, uint8_t* out, int capacity);

PL_API SpeechDecoder* SpeechDecoderCreate(bool wideband);
PL_API void SpeechDecoderFree(SpeechDecoder* d);
PL_API int SpeechDecoderFrameSize(const SpeechDecoder* d);
// One encoded frame into FrameSize samples; false on a damaged frame
// (the samples are then silence). Null data conceals a lost frame.
PL_API bool SpeechDecode(SpeechDecoder* d, const uint8_t* data, int length, int16_t* out);

}  // namespace pl::audio
