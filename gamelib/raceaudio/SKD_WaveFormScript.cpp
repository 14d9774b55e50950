/*
 * Maps one wave-form section of an engine or wheel script onto SKD_WaveFormScript and hands the
 * record to a live CKD_WaveForm. A reader fills the record through one of the two descriptors,
 * ApplyTo copies it to the wave form, and FinishFrequencies then scales the frequency curve there.
 * That last step works in place, so it belongs once after each ApplyTo, with the sample already
 * attached. The remaining helpers serve reports, name fields and seeds.
 */
#include "gamelib/raceaudio/SKD_WaveFormScript.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "libs/sound/CKD_Sound.h"
#include "libs/sound/CKD_WaveForm.h"
#include "orv/Report.h"
#include "pl/time.h"

namespace {

// One builder serves both layouts: the engine adds iUsage and fGainWeightBias, the wheel ends with
// fPriority. The point arrays hold X and Y in turn, so i = 5 is fWaveFormFreqPoint3Y at
// afFreqPoints[5].
std::vector<SStructField> WaveScriptFields(bool engine) {
  using W = SKD_WaveFormScript;
  std::vector<SStructField> v;
  v.push_back(MakeStructField("fFreqWeight", SFT_FLOAT, offsetof(W, fFreqWeight)));
  v.push_back(MakeStructField("iWaveFormSampleIndex", SFT_INT, offsetof(W, iWaveFormSampleIndex)));
  v.push_back(MakeStructField("iWaveFormLowFreqHold", SFT_INT, offsetof(W, iWaveFormLowFreqHold)));
  v.push_back(MakeStructField("iWaveFormHighFreqHold", SFT_INT, offsetof(W, iWaveFormHighFreqHold)));
  v.push_back(MakeStructField("iWaveFormLowGainHold", SFT_INT, offsetof(W, iWaveFormLowGainHold)));
  v.push_back(MakeStructField("iWaveFormHighGainHold", SFT_INT, offsetof(W, iWaveFormHighGainHold)));
  v.push_back(MakeStructField("bInvertedGainInput", SFT_BOOL, offsetof(W, bInvertedGainInput)));
  v.push_back(MakeStructField("bInvertedFreqInput", SFT_BOOL, offsetof(W, bInvertedFreqInput)));
  if (engine) v.push_back(MakeStructField("iUsage", SFT_INT, offsetof(W, iUsage)));
  // Static, so the composed key names outlive this call as the descriptors do; both layouts write
  // the same text here.
  static char names[2][14][40];
  for (int i = 0; i < 14; ++i) {
    std::snprintf(names[0][i], sizeof names[0][i], "fWaveFormFreqPoint%d%c", i / 2 + 1, i % 2 ? 'Y' : 'X');
    std::snprintf(names[1][i], sizeof names[1][i], "fWaveFormGainPoint%d%c", i / 2 + 1, i % 2 ? 'Y' : 'X');
    v.push_back(MakeStructField(names[0][i], SFT_FLOAT, offsetof(W, afFreqPoints) + i * sizeof(float)));
  }
  v.push_back(MakeStructField("fGainWeight", SFT_FLOAT, offsetof(W, fGainWeight)));
  if (engine) v.push_back(MakeStructField("fGainWeightBias", SFT_FLOAT, offsetof(W, fGainWeightBias)));
  for (int i = 0; i < 14; ++i)
    v.push_back(MakeStructField(names[1][i], SFT_FLOAT, offsetof(W, afGainPoints) + i * sizeof(float)));
  if (!engine) v.push_back(MakeStructField("fPriority", SFT_FLOAT, offsetof(W, fPriority)));
  return v;
}

RaceAudio::LogSink g_raceAudioLogSink = nullptr;

}  // namespace

const SStructDesc* SKD_WaveFormScript::EngineDesc() {
  // Built on the first call. The descriptor points into this vector, so it must not change
  // afterwards.
  static const std::vector<SStructField> fields = WaveScriptFields(true);
  static const SStructDesc desc = {sizeof(SKD_WaveFormScript), static_cast<int32_t>(fields.size()), fields.data()};
  return &desc;
}

const SStructDesc* SKD_WaveFormScript::WheelDesc() {
  static const std::vector<SStructField> fields = WaveScriptFields(false);
  static const SStructDesc desc = {sizeof(SKD_WaveFormScript), static_cast<int32_t>(fields.size()), fields.data()};
  return &desc;
}

// The sample index, iUsage, fGainWeightBias and fPriority are not passed on here; they stay with
// the caller.
void SKD_WaveFormScript::ApplyTo(CKD_WaveForm& form) const {
  form.Enable(true);
  form.SetFreqWeight(fFreqWeight);
  form.SetGainWeight(fGainWeight);
  form.SetHolds(iWaveFormLowFreqHold != 0, iWaveFormHighFreqHold != 0, iWaveFormLowGainHold != 0,
                iWaveFormHighGainHold != 0);
  form.SetInvertedInputs(bInvertedFreqInput != 0, bInvertedGainInput != 0);
  form.SetFreqCurve(afFreqPoints);
  form.SetGainCurve(afGainPoints);
}

namespace RaceAudio {

// Without a sound a ratio of 1.5 becomes 33075; a ratio of 5 would give 110250 and is cut to
// 100000.
void FinishFrequencies(CKD_WaveForm& form) {
  const float base = form.GetSound() ? static_cast<float>(form.GetSound()->GetBaseFrequency()) : 22050.0f;
  for (int i = 6; i >= 0; --i) {
    float x = 0.0f, y = 0.0f;
    form.GetFreqPoint(i, &x, &y);
    y *= base;
    if (y > 100000.0f) {
      Report("FinishFrequencies", "Too high freq for fFreq: %f\n", static_cast<double>(y));
      y = 100000.0f;
    }
    form.SetFreqPoint(i, x, y, true, false);
  }
}

void Report(const char* where, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ORV::Report("[RaceAudio] %s: %s\n", where, text);
}

void Log(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ORV::Report("[RaceAudio] %s\n", text);
  // The sink gets the line without prefix or newline and must copy it to keep it, as the buffer
  // ends with this call.
  if (g_raceAudioLogSink) g_raceAudioLogSink(text);
}

LogSink SetLogSink(LogSink sink) {
  LogSink old = g_raceAudioLogSink;
  g_raceAudioLogSink = sink;
  return old;
}

// The result is terminated whenever capacity is above zero: "Engine" in 4 bytes becomes "Eng".
// Null text gives an empty field.
void CopyField(char* field, unsigned capacity, const char* text) {
  if (!capacity) return;
  std::snprintf(field, capacity, "%s", text ? text : "");
}

int32_t CounterSeed() {
  return static_cast<int32_t>(static_cast<uint32_t>(pl::PerfCounter()));
}

}  // namespace RaceAudio
