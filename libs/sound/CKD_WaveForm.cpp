/*
 * Stores the two curves and, once a frame, turns the inputs into a gain and a frequency for the
 * attached sound. Every curve write ends in Reorder, which tells the inline Interpolate whether it
 * may walk from its remembered segment or must scan them all. Update first decides whether both
 * inputs are in range, then evaluates the curves, blends in the weight, clamps the frequency and
 * passes both values to the sound. Without an attached sound, or while disabled, Update does
 * nothing.
 */
#include "libs/sound/CKD_WaveForm.h"

#include <cstring>

#include "libs/sound/CKD_Sound.h"
#include "libs/sound/SoundReport.h"

CKD_WaveForm::CKD_WaveForm(const char* name) {
  if (name && std::strlen(name) >= 128) SoundLib::Report("CKD_WaveForm", "too long name");
}

// A non-null sound simply replaces the current one, which is not stopped here. Null detaches: the
// sound is stopped while the pointer is still held, its base frequency stays readable afterwards,
// and reset clears the owner tag only if a sound was attached.
void CKD_WaveForm::AttachSound(CKD_Sound* sound, bool reset) {
  if (sound) {
    m_poSound = sound;
    m_iBaseFrequency = sound->GetBaseFrequency();
    return;
  }
  if (!m_poSound) return;
  m_iBaseFrequency = m_poSound->GetBaseFrequency();
  m_poSound->Stop();
  m_poSound = nullptr;
  if (reset) m_iOwnerTag = -1;
}

void CKD_WaveForm::StopSound() { m_poSound->Stop(); }

void CKD_WaveForm::ReportSetter(const char* where, const char* what) { SoundLib::Report(where, what); }

// Beyond an end that holds, Update keeps the sound going with that end point's y; beyond one that
// does not, it stops the sound.
void CKD_WaveForm::SetHolds(bool lowFreq, bool highFreq, bool lowGain, bool highGain) {
  m_bLowFreqHold = lowFreq;
  m_bHighFreqHold = highFreq;
  m_bLowGainHold = lowGain;
  m_bHighGainHold = highGain;
}

void CKD_WaveForm::SetInvertedInputs(bool freq, bool gain) {
  m_bInvertedFreq = freq;
  m_bInvertedGain = gain;
}

namespace {

// Whether x may stand at `index` between the curve's neighbours.
bool PointFits(const WaveCurve& curve, int index, float x) {
  if (index == 0) return x >= 0.0f && x <= curve.m_afX[1];
  if (index == WaveCurve::kPoints - 1) return x >= curve.m_afX[WaveCurve::kPoints - 2];
  return curve.m_afX[index - 1] <= x && x <= curve.m_afX[index + 1];
}

void ReportUnordered(int index) {
  if (index == 0)
    SoundLib::Report("CKD_WaveForm::SetPoint", "out of bounds index : first point");
  else if (index == WaveCurve::kPoints - 1)
    SoundLib::Report("CKD_WaveForm::SetPoint", "out of bounds index : last point");
  else
    SoundLib::Report("CKD_WaveForm::SetPoint", "out of bounds index : %i th point", index + 1);
}

}  // namespace

// A misplaced x has three outcomes: force stores it with a report, allowUnordered alone stores it
// silently, and with neither the curve stays untouched and the result is false. Equal x values
// count as ordered.
bool CKD_WaveForm::SetPoint(WaveCurve& curve, int index, float x, float y, bool force, bool allowUnordered) {
  if (index < 0 || index >= WaveCurve::kPoints) return false;
  const bool ordered = PointFits(curve, index, x);
  if (!ordered && force) ReportUnordered(index);
  if (!ordered && !force && !allowUnordered) return false;
  curve.m_afX[index] = x;
  curve.m_afY[index] = y;
  Reorder(curve);
  return true;
}

// The flag must be right before the next evaluation: the segment walk in Interpolate has no index
// check and relies on rising x to stay inside the arrays. A NaN x fails the comparison and so
// marks the curve unordered.
void CKD_WaveForm::Reorder(WaveCurve& curve) {
  bool ordered = true;
  for (int i = 0; i + 1 < WaveCurve::kPoints; ++i) ordered = ordered && curve.m_afX[i] <= curve.m_afX[i + 1];
  curve.m_bOrdered = ordered;
  curve.m_iSegment = 0;
}

void CKD_WaveForm::SetCurve(WaveCurve& curve, const float* xy) {
  for (int i = 0; i < WaveCurve::kPoints; ++i) {
    curve.m_afX[i] = xy[2 * i];
    curve.m_afY[i] = xy[2 * i + 1];
  }
  // The check runs after all points are stored, so each is compared with its new neighbours. One
  // swap gives two reports: with x of 0, 10, 30, 20, 40, 50, 60 both the third and the fourth
  // point fail.
  Reorder(curve);
  for (int i = 0; i < WaveCurve::kPoints; ++i)
    if (!PointFits(curve, i, curve.m_afX[i])) ReportUnordered(i);
}

void CKD_WaveForm::GetCurve(const WaveCurve& curve, float* xy) {
  for (int i = 0; i < WaveCurve::kPoints; ++i) {
    xy[2 * i] = curve.m_afX[i];
    xy[2 * i + 1] = curve.m_afY[i];
  }
}

void CKD_WaveForm::SetFreqCurve(const float* xy) { SetCurve(m_oFreq, xy); }
void CKD_WaveForm::SetGainCurve(const float* xy) { SetCurve(m_oGain, xy); }
void CKD_WaveForm::GetFreqCurve(float* xy) const { GetCurve(m_oFreq, xy); }
void CKD_WaveForm::GetGainCurve(float* xy) const { GetCurve(m_oGain, xy); }

bool CKD_WaveForm::SetFreqPoint(int index, float x, float y, bool force, bool allowUnordered) {
  return SetPoint(m_oFreq, index, x, y, force, allowUnordered);
}

bool CKD_WaveForm::SetGainPoint(int index, float x, float y, bool force, bool allowUnordered) {
  return SetPoint(m_oGain, index, x, y, force, allowUnordered);
}

bool CKD_WaveForm::GetFreqPoint(int index, float* x, float* y) const {
  if (index < 0 || index >= WaveCurve::kPoints) {
    SoundLib::Report("CKD_WaveForm::GetFreqPoint", "out of range index");
    return false;
  }
  if (x) *x = m_oFreq.m_afX[index];
  if (y) *y = m_oFreq.m_afY[index];
  return true;
}

bool CKD_WaveForm::GetGainPoint(int index, float* x, float* y) const {
  if (index < 0 || index >= WaveCurve::kPoints) {
    SoundLib::Report("CKD_WaveForm::GetGainPoint", "out of range index");
    return false;
  }
  if (x) *x = m_oGain.m_afX[index];
  if (y) *y = m_oGain.m_afY[index];
  return true;
}

void CKD_WaveForm::ReportGainOutOfBounds() { SoundLib::Report("CKD_WaveForm::EvaluateGain", "gain out of bounds!"); }

void CKD_WaveForm::Update(uint32_t elapsedMs) {
  if (!m_poSound || !m_bEnabled) return;
  constexpr int last = WaveCurve::kPoints - 1;
  const bool gainActive = (m_oGain.m_afX[0] <= m_fGainInput && m_fGainInput <= m_oGain.m_afX[last]) ||
                          (m_bLowGainHold && m_fGainInput <= m_oGain.m_afX[0]) ||
                          (m_bHighGainHold && m_fGainInput >= m_oGain.m_afX[last]);
  const bool freqActive = (m_oFreq.m_afX[0] <= m_fFreqInput && m_fFreqInput <= m_oFreq.m_afX[last]) ||
                          (m_bLowFreqHold && m_fFreqInput <= m_oFreq.m_afX[0]) ||
                          (m_bHighFreqHold && m_fFreqInput >= m_oFreq.m_afX[last]);
  // Either input out of range silences the sound, and so does a NaN input, which fails every
  // comparison. The outputs keep the values of the last frame that got past this point.
  if (!gainActive || !freqActive) {
    if (m_poSound->IsPlaying()) m_poSound->Stop();
    return;
  }
  float g = EvaluateGain();
  float f = static_cast<float>(EvaluateFrequency());
  float w = m_fWeightInput;
  // The range above the threshold is stretched back to 0..1: with a threshold of 0.2, a weight of
  // 0.6 becomes 0.4 / 0.8 = 0.5.
  if (m_fWeightThreshold > 0.0f) w = w >= m_fWeightThreshold ? (w - m_fWeightThreshold) / (1.0f - m_fWeightThreshold) : 0.0f;
  const float wg = m_bInvertedGain ? 1.0f - w : w;
  // The gain weight sets how much of g follows wg: with g 0.8, weight 0.4 and wg 0.5 this gives
  // 0.48 + 0.16 = 0.64. A weight of 0 leaves g as it was.
  g = (1.0f - m_fGainWeight) * g + m_fGainWeight * wg * g;
  m_fGainOutput = g;
  const float wf = m_bInvertedFreq ? 1.0f - w : w;
  f = (1.0f - m_fFreqWeight) * f + m_fFreqWeight * wf * f;
  // Clamped before the conversion: a huge curve value must not overflow it.
  int32_t fi = f < static_cast<float>(kMinFrequency)   ? kMinFrequency
               : f > static_cast<float>(kMaxFrequency) ? kMaxFrequency
                                                       : static_cast<int32_t>(f);
  // The -1 that EvaluateFrequency returns when no segment holds the input ends up here as
  // kMinFrequency.
  m_iFreqOutput = fi;
  if (g < 0.0f || g > 1.0f) SoundLib::Report("CKD_WaveForm::Update", "wrong gain!");
  // The voice's state is read once a frame: again only after a start.
  m_poSound->UpdateLooped(g, static_cast<float>(fi), elapsedMs);
}
