// SKD_WaveFormScript: one wave-form structure of the engine and wheel
// scripts as read, and the readers' shared steps: the struct-script
// descriptors of its two layouts, its transfer onto a CKD_WaveForm and the
// frequency finishing that turns the curve's frequency ratios into hertz
// of the attached sample. The record is kept beside each wave form so that
// clones copy what the script said rather than what the wave form exposes.
#pragma once

#include <cstdint>

#include "gamelib/files/StructScript.h"

class CKD_WaveForm;

struct SKD_WaveFormScript {
  float fFreqWeight = 0.0f;
  int32_t iWaveFormSampleIndex = 0;
  int32_t iWaveFormLowFreqHold = 0, iWaveFormHighFreqHold = 0;
  int32_t iWaveFormLowGainHold = 0, iWaveFormHighGainHold = 0;
  uint8_t bInvertedGainInput = 0, bInvertedFreqInput = 0;
  int32_t iUsage = 0;
  float afFreqPoints[14] = {};  // x1 y1 ... x7 y7
  float fGainWeight = 0.0f;
  float fGainWeightBias = 0.0f;
  float afGainPoints[14] = {};
  float fPriority = 0.0f;  // wheel scripts only

  // The engine layout (39 keys) and the wheel layout (38 keys: fPriority
  // instead of iUsage and fGainWeightBias).
  static const SStructDesc* EngineDesc();
  static const SStructDesc* WheelDesc();

  // Enables the wave form and sets weights, holds, inputs and points (forced).
  void ApplyTo(CKD_WaveForm& form) const;
};

namespace RaceAudio {

// Point y := y x the base frequency of the wave form's sample (22050 without
// one), clamped to 100000 with a report; points 7 down to 1.
void FinishFrequencies(CKD_WaveForm& form);

// Diagnostic report "[RaceAudio] where: text" to the engine's report hook.
void Report(const char* where, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The load log ("<====LOADED ENGINE ...>" lines): the report hook as well,
// and the log sink when one is installed (tests read it).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
using LogSink = void (*)(const char* line);
LogSink SetLogSink(LogSink sink);

// Copies text into a fixed name field, cutting it to fit.
void CopyField(char* field, unsigned capacity, const char* text);

// The construction seed of random states: the performance counter.
int32_t CounterSeed();

}  // namespace RaceAudio
