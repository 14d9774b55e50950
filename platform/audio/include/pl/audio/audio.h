// The audio layer: the cue-based audio engine (global settings, wave banks,
// sound banks, cues, waves) and its 3D calculation, as a small interface
// over FAudio's FACT. The engine's audio device calls only this; tests may
// install a fake of the same shape with SetLayer.
//
// Every bank handed in is checked whole (pl/audio/bank.h) before the
// library sees it, and every call answers false, null or 0 on failure and
// leaves the object usable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pl/export.h"

namespace pl::audio {

struct Engine;
struct WaveBank;
struct SoundBank;
struct Cue;
struct Wave;
struct StreamVoice;

// State bits of cues, waves and wave banks.
enum : uint32_t {
  kStateCreated = 0x01,
  kStatePreparing = 0x02,
  kStatePrepared = 0x04,
  kStatePlaying = 0x08,
  kStateStopping = 0x10,
  kStateStopped = 0x20,
  kStatePaused = 0x40,
  kStateInUse = 0x80,
};
constexpr uint16_t kInvalidIndex = 0xFFFF;

struct WaveInfo {
  char name[64];            // friendly name ("" when the bank names none)
  uint32_t sampleRate;
  uint32_t channels;
  uint32_t durationSamples;
  uint32_t loopStart, loopLength;
  bool streaming;
};

// One sound's 3D placement, in the library's right-handed frame.
struct Vec3 {
  float x, y, z;
};
struct Listener3D {
  Vec3 front, top, position, velocity;
};
struct Emitter3D {
  Vec3 front, top, position, velocity;
  float innerAngle, outerAngle, innerVolume, outerVolume;  // cone (radians)
  uint32_t channels;
  float volumeCurveAtZero;   // linear fade from this at 0 to 0 at the scaler
  float lfeCurve[2][2];      // (distance, level) points
  float curveDistanceScaler;
  float dopplerScaler;
};
struct Dsp3D {
  float matrix[16];          // source x destination gains
  uint32_t srcChannels, dstChannels;
  float dopplerFactor;
  float emitterToListenerDistance;
  float emitterToListenerAngle;  // radians
};

// A room's reverberation laid over the final mix (the listener's
// surroundings: a helmet, open air, a tunnel). Values outside their ranges
// are brought into them.
struct Reverb {
  float wetPercent = 0.0f;          // share of the output that is reverberated, 0..100
  float decaySeconds = 1.0f;        // time to fall by 60 dB, 0.1..
  uint32_t reflectionsDelayMs = 5;  // first echoes after the sound, 0..300
  uint32_t reverbDelayMs = 5;       // the tail after the first echoes, 0..85
  float reflectionsGainDb = 0.0f;   // -100..20
  float reverbGainDb = 0.0f;        // -100..20
  float highCutDb = 0.0f;           // damping of the high frequencies, -100..0
  float density = 100.0f;           // percent, 0..100
  float roomSize = 100.0f;          // 0..100 (feet)
};

class PL_API IAudioLayer {
 public:
  virtual ~IAudioLayer();

  // An engine started with the settings image (kept by the caller while the
  // engine lives) and `channels` output channels (the real count may differ;
  // FinalMixChannels answers it). Without any sound output, the layer falls
  // back to a silent output so that start-up does not fail.
  virtual Engine* CreateEngine(const void* settings, size_t size, uint32_t channels, uint32_t lookAheadMs) = 0;
  virtual void DestroyEngine(Engine* engine) = 0;
  virtual void DoWork(Engine* engine) = 0;
  virtual uint32_t FinalMixChannels(Engine* engine) = 0;
  virtual uint32_t FinalMixChannelMask(Engine* engine) = 0;
  // Frames a second of the final mix; 0 where the layer cannot tell.
  virtual uint32_t FinalMixSampleRate(Engine* engine);
  // The mixer's work: the source voices it mixes now (playing, not
  // paused) of all it holds. Zeros where the layer cannot tell.
  struct MixFigures {
    uint32_t mixedVoices = 0;
    uint32_t voices = 0;
  };
  virtual MixFigures GetMixFigures(Engine* engine);
  virtual bool GetGlobalVariable(Engine* engine, const char* name, float* value) = 0;

  // The image stays with the caller while the bank lives.
  virtual WaveBank* CreateInMemoryWaveBank(Engine* engine, const void* image, size_t size) = 0;
  // Reads the file itself; `path` is an existing file.
  virtual WaveBank* CreateStreamingWaveBank(Engine* engine, const char* path) = 0;
  virtual void DestroyWaveBank(WaveBank* bank) = 0;
  virtual uint32_t WaveBankState(WaveBank* bank) = 0;
  virtual uint32_t WaveCount(WaveBank* bank) = 0;
  virtual bool GetWaveInfo(WaveBank* bank, uint32_t index, WaveInfo* info) = 0;

  // A sound bank whose cues play from `waves` (its wave bank, already made).
  virtual SoundBank* CreateSoundBank(Engine* engine, WaveBank* waves, const void* image, size_t size) = 0;
  virtual void DestroySoundBank(SoundBank* bank) = 0;
  virtual uint16_t CueIndex(SoundBank* bank, const char* name) = 0;
  virtual Cue* PrepareCue(SoundBank* bank, uint16_t index, uint32_t offsetMs) = 0;

  virtual bool CueState(Cue* cue, uint32_t* state) = 0;
  virtual bool CuePlay(Cue* cue) = 0;
  virtual bool CueStop(Cue* cue) = 0;  // immediately
  virtual bool CuePause(Cue* cue, bool pause) = 0;
  virtual void CueDestroy(Cue* cue) = 0;
  virtual bool CueSetMatrix(Cue* cue, uint32_t src, uint32_t dst, const float* matrix) = 0;
  virtual uint16_t CueVariableIndex(Cue* cue, const char* name) = 0;
  virtual bool CueSetVariable(Cue* cue, uint16_t index, float value) = 0;

  // A RIFF WAVE file (16-bit PCM) prepared as a wave of its own.
  virtual Wave* PrepareWaveFile(Engine* engine, const char* path) = 0;
  virtual bool GetWaveFileInfo(Wave* wave, WaveInfo* info) = 0;
  virtual bool WaveState(Wave* wave, uint32_t* state) = 0;
  virtual bool WavePlay(Wave* wave) = 0;
  virtual bool WaveStop(Wave* wave) = 0;
  virtual bool WavePause(Wave* wave, bool pause) = 0;
  // Pitch as a factor (1 = unchanged); the layer maps it to its own range.
  virtual bool WaveSetPitch(Wave* wave, float factor) = 0;
  virtual bool WaveSetMatrix(Wave* wave, uint32_t src, uint32_t dst, const float* matrix) = 0;
  virtual void WaveDestroy(Wave* wave) = 0;

  // 3D: the handle from the speed of sound and the output's channel mask.
  virtual bool Init3D(Engine* engine, uint8_t handle[20]) = 0;
  virtual void Calculate3D(const uint8_t handle[20], const Listener3D& listener, const Emitter3D& emitter, Dsp3D* dsp) = 0;

  // Streamed sound (a movie's): a voice on the engine's output fed with
  // interleaved 16-bit buffers by its producer, which may be another
  // thread. It starts paused. The layer copies what is submitted. A voice
  // still open when its engine shuts down goes silent and only answers
  // failure until destroyed. Layers without streaming answer null.
  virtual StreamVoice* CreateStreamVoice(Engine* engine, uint32_t sampleRate, uint32_t channels);
  virtual bool StreamSubmit(StreamVoice* voice, const int16_t* samples, uint32_t frames);
  // Buffers submitted and not yet played.
  virtual uint32_t StreamQueued(StreamVoice* voice);
  // Frames played since the voice was made or last flushed.
  virtual uint64_t StreamPlayedFrames(StreamVoice* voice);
  virtual bool StreamRun(StreamVoice* voice, bool run);
  // Drops every buffer not yet played.
  virtual bool StreamFlush(StreamVoice* voice);
  // Linear gain (1 = as decoded).
  virtual bool StreamSetVolume(StreamVoice* voice, float gain);
  virtual void DestroyStreamVoice(StreamVoice* voice);

  // The reverberation of the engine's final mix; null turns it off. False
  // where the layer has none (or the output's channels cannot carry it):
  // the mix then stays dry.
  virtual bool SetReverb(Engine* engine, const Reverb* reverb);
};

// The layer in use: the FAudio one unless a test installed another.
PL_API IAudioLayer& Layer();
// Installs `layer` (null restores the FAudio one).
PL_API void SetLayer(IAudioLayer* layer);

// FACT's wave pitch for a factor: 1200 x log2(factor), within +-1200 cents.
PL_API int16_t PitchFactorToCents(float factor);

}  // namespace pl::audio
