/*
 * Wraps the Speex codec behind opaque encoder and decoder handles that turn 16-bit samples into
 * packets and back, one frame per call. Each handle pairs a Speex state with a reusable bit
 * buffer, and the state carries over from frame to frame, so one stream needs its own handle and
 * its frames in order. Callers ask for the frame size first, since the encode and decode calls
 * take no sample count and rely on buffers of that length.
 */
#include <speex/speex.h>

#include <cstring>
#include <new>

#include "pl/audio/speech.h"

namespace pl::audio {

struct SpeechEncoder {
  void* state = nullptr;
  SpeexBits bits;
  int frameSize = 0;
};

struct SpeechDecoder {
  void* state = nullptr;
  SpeexBits bits;
  int frameSize = 0;
};

// Returns null when memory or the Speex state can't be had; the bit buffer is set up last, so the
// early exits have nothing else to release.
SpeechEncoder* SpeechEncoderCreate(bool wideband, int quality) {
  auto* e = new (std::nothrow) SpeechEncoder;
  if (!e) return nullptr;
  e->state = speex_encoder_init(wideband ? &speex_wb_mode : &speex_nb_mode);
  if (!e->state) {
    delete e;
    return nullptr;
  }
  // Clamps to Speex's 0 to 10 scale: 12 becomes 10, -3 becomes 0.
  int q = quality < 0 ? 0 : quality > 10 ? 10 : quality;
  speex_encoder_ctl(e->state, SPEEX_SET_QUALITY, &q);
  speex_encoder_ctl(e->state, SPEEX_GET_FRAME_SIZE, &e->frameSize);
  speex_bits_init(&e->bits);
  return e;
}

void SpeechEncoderFree(SpeechEncoder* e) {
  if (!e) return;
  speex_bits_destroy(&e->bits);
  speex_encoder_destroy(e->state);
  delete e;
}

int SpeechEncoderFrameSize(const SpeechEncoder* e) { return e ? e->frameSize : 0; }

int SpeechEncoderBitRate(const SpeechEncoder* e) {
  if (!e) return 0;
  int rate = 0;
  speex_encoder_ctl(e->state, SPEEX_GET_BITRATE, &rate);
  return rate;
}

// Returns the packet's byte count, or -1 on bad arguments or when the packet doesn't fit. The
// frame must hold frameSize samples.
int SpeechEncode(SpeechEncoder* e, const int16_t* frame, uint8_t* out, int capacity) {
  if (!e || !frame || !out || capacity <= 0) return -1;
  // Without the reset, this packet would be appended to the bits of the previous one.
  speex_bits_reset(&e->bits);
  speex_encode_int(e->state, const_cast<spx_int16_t*>(frame), &e->bits);
  // Checked first because speex_bits_write would cut the packet to the capacity without an error.
  if (speex_bits_nbytes(&e->bits) > capacity) return -1;
  return speex_bits_write(&e->bits, reinterpret_cast<char*>(out), capacity);
}

SpeechDecoder* SpeechDecoderCreate(bool wideband) {
  auto* d = new (std::nothrow) SpeechDecoder;
  if (!d) return nullptr;
  d->state = speex_decoder_init(wideband ? &speex_wb_mode : &speex_nb_mode);
  if (!d->state) {
    delete d;
    return nullptr;
  }
  // Turns on Speex's perceptual enhancement of the decoded speech.
  int on = 1;
  speex_decoder_ctl(d->state, SPEEX_SET_ENH, &on);
  speex_decoder_ctl(d->state, SPEEX_GET_FRAME_SIZE, &d->frameSize);
  speex_bits_init(&d->bits);
  return d;
}

void SpeechDecoderFree(SpeechDecoder* d) {
  if (!d) return;
  speex_bits_destroy(&d->bits);
  speex_decoder_destroy(d->state);
  delete d;
}

int SpeechDecoderFrameSize(const SpeechDecoder* d) { return d ? d->frameSize : 0; }

// Fills out with frameSize samples whenever d and out are valid, so the caller has a full frame to
// play even after a false return.
bool SpeechDecode(SpeechDecoder* d, const uint8_t* data, int length, int16_t* out) {
  if (!d || !out) return false;
  // No data means a lost packet: given null bits, Speex extrapolates a frame from its past state,
  // and this counts as success.
  if (!data || length <= 0) {
    speex_decode_int(d->state, nullptr, out);
    return true;
  }
  // The bit reader only sees the bytes given; a damaged frame reads as an error.
  speex_bits_read_from(&d->bits, const_cast<char*>(reinterpret_cast<const char*>(data)), length);
  if (speex_decode_int(d->state, &d->bits, out) != 0) {
    // Silence replaces whatever a failed decode left in the buffer.
    std::memset(out, 0, sizeof(int16_t) * static_cast<size_t>(d->frameSize));
    return false;
  }
  return true;
}

}  // namespace pl::audio
