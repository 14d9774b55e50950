// CKD_WaveForm: turns one or two simulation values (engine revolutions,
// wheel speed, load ...) into the gain and frequency of one looping sound.
// Two 7-point piecewise-linear curves, the gain read at the gain input and
// the frequency at the frequency input, each blended with a weighted share
// of itself by the weight input. While both inputs lie inside their curves
// (or beyond an end that holds) the sound plays, looped; otherwise it is
// stopped. The owner sets the inputs each frame and calls Update.
#pragma once

#include <cstdint>

class CKD_Sound;

struct WaveCurve {
  static constexpr int kPoints = 7;
  float m_afX[kPoints] = {};
  float m_afY[kPoints] = {};
  // Whether x never falls from point to point (then a value lies on one
  // segment at most), and the segment the last value fell on: inputs move
  // little from one frame to the next, so the search starts there.
  bool m_bOrdered = true;
  mutable int8_t m_iSegment = 0;
};

class CKD_WaveForm {
 public:
  static constexpr int32_t kMinFrequency = 200;
  static constexpr int32_t kMaxFrequency = 99999;

  explicit CKD_WaveForm(const char* name = nullptr);

  void AttachSound(CKD_Sound* sound, bool reset);
  void ClearSound() { m_poSound = nullptr; }
  CKD_Sound* GetSound() const { return m_poSound; }
  // Inline: owners enable their active wave forms every frame.
  void Enable(bool enable) {
    m_bEnabled = enable;
    if (!enable && m_poSound) StopSound();
  }
  bool IsEnabled() const { return m_bEnabled; }

  void SetGainInput(float v) { m_fGainInput = v; }
  void SetFreqInput(float v) { m_fFreqInput = v; }
  // The setters are inline: owners set the inputs, weights and limiter of
  // every wave form every frame. A value out of range is reported and
  // stored all the same.
  void SetGainWeightInput(float v) {
    if (v < 0.0f) ReportSetter("CKD_WaveForm::SetGainWeightInput", "<0 input");
    m_fWeightInput = v;
  }
  void SetFreqWeightInput(float v) {
    if (v < 0.0f) ReportSetter("CKD_WaveForm::SetFreqWeightInput", "<0 input");
    m_fFreqWeightInput = v;
  }
  void SetGainWeight(float v) {
    if (v < 0.0f || v > 1.0f) ReportSetter("CKD_WaveForm::SetGainWeight", "out of range");
    m_fGainWeight = v;
  }
  void SetFreqWeight(float v) {
    if (v < 0.0f || v > 1.0f) ReportSetter("CKD_WaveForm::SetFreqWeight", "out of range");
    m_fFreqWeight = v;
  }
  float GetGainWeight() const { return m_fGainWeight; }
  float GetFreqWeight() const { return m_fFreqWeight; }
  void SetGainWeightAdjuster(float v) {
    if (v < 0.0f) ReportSetter("CKD_WaveForm::SetGainWeightAdjuster", "out of range");
    m_fGainWeightAdjuster = v;
  }
  void SetGainLimiter(float v) {
    if (v < 0.0f) ReportSetter("CKD_WaveForm::SetGainLimiter", "out of range");
    m_fGainLimiter = v;
  }
  void SetGainGlobalWeight(float v) {
    if (v < 0.0f || v > 1.0f) ReportSetter("CKD_WaveForm::SetGainGlobalWeight", "out of range");
    m_fGainGlobalWeight = v;
  }
  float GetGainGlobalWeight() const { return m_fGainGlobalWeight; }
  void SetWeightThreshold(float v) { m_fWeightThreshold = v; }
  void SetHolds(bool lowFreq, bool highFreq, bool lowGain, bool highGain);
  void SetInvertedInputs(bool freq, bool gain);
  void SetOwnerTag(int32_t tag) { m_iOwnerTag = tag; }
  int32_t GetOwnerTag() const { return m_iOwnerTag; }

  // Index 0..6; without force the points must stay ordered by x (unless
  // unordered points are allowed).
  bool SetFreqPoint(int index, float x, float y, bool force, bool allowUnordered);
  bool SetGainPoint(int index, float x, float y, bool force, bool allowUnordered);
  // All seven points at once (x0, y0, ... x6, y6), stored as forced writes
  // are. Setting a curve point by point in either order reports neighbours
  // that still hold the old curve; this reports only a curve that is itself
  // out of order.
  void SetFreqCurve(const float* xy);
  void SetGainCurve(const float* xy);
  void GetFreqCurve(float* xy) const;
  void GetGainCurve(float* xy) const;
  bool GetFreqPoint(int index, float* x, float* y) const;
  bool GetGainPoint(int index, float* x, float* y) const;

  // -1 when the curve's points are out of order. Inline: every wave form
  // evaluates both each frame.
  float EvaluateGain() const {
    float s = 1.0f;
    if (m_fGainWeightAdjuster > 0.0f && m_fWeightInput <= m_fGainWeightAdjuster)
      s = m_fWeightInput / m_fGainWeightAdjuster;
    float y;
    if (!Interpolate(m_oGain, m_fGainInput, false, &y)) return -1.0f;
    const float weighted = y * m_fGainGlobalWeight;
    if (weighted < 0.0f || weighted > 1.0f) ReportGainOutOfBounds();
    return weighted * s * m_fGainLimiter;
  }
  int32_t EvaluateFrequency() const {
    float y;
    if (!Interpolate(m_oFreq, m_fFreqInput, true, &y)) return -1;
    if (!(y > -2147483520.0f && y < 2147483520.0f)) return y > 0.0f ? 2147483520 : -2147483520;
    return static_cast<int32_t>(y);
  }
  void Update(uint32_t elapsedMs);

  float GetGainOutput() const { return m_fGainOutput; }
  int32_t GetFreqOutput() const { return m_iFreqOutput; }
  int32_t GetBaseFrequency() const { return m_iBaseFrequency; }

 private:
  static bool SetPoint(WaveCurve& curve, int index, float x, float y, bool force, bool allowUnordered);
  static void Reorder(WaveCurve& curve);
  static void SetCurve(WaveCurve& curve, const float* xy);
  static void GetCurve(const WaveCurve& curve, float* xy);
  static void ReportGainOutOfBounds();
  static void ReportSetter(const char* where, const char* what);
  void StopSound();
  // Below the first point the first y (strictly below, or at it too when
  // lowInclusive), from the last point on the last y, else the segment's
  // line; false when no segment holds x (points out of order).
  static bool Interpolate(const WaveCurve& c, float x, bool lowInclusive, float* y) {
    constexpr int last = WaveCurve::kPoints - 1;
    if (x < c.m_afX[0] || (lowInclusive && x <= c.m_afX[0])) {
      *y = c.m_afY[0];
      return true;
    }
    if (x >= c.m_afX[last]) {
      *y = c.m_afY[last];
      return true;
    }
    if (c.m_bOrdered) {
      if (x != x) return false;  // NaN lies on no segment
      // x lies in [x0, x6): walk from the last segment to the one holding it.
      int i = c.m_iSegment;
      if (x < c.m_afX[i]) {
        do --i;
        while (x < c.m_afX[i]);
      } else {
        while (x >= c.m_afX[i + 1]) ++i;
      }
      c.m_iSegment = static_cast<int8_t>(i);
      *y = c.m_afY[i] + (c.m_afY[i + 1] - c.m_afY[i]) * (x - c.m_afX[i]) / (c.m_afX[i + 1] - c.m_afX[i]);
      return true;
    }
    for (int i = 0; i < last; ++i) {
      if (c.m_afX[i] <= x && x < c.m_afX[i + 1]) {
        *y = c.m_afY[i] + (c.m_afY[i + 1] - c.m_afY[i]) * (x - c.m_afX[i]) / (c.m_afX[i + 1] - c.m_afX[i]);
        return true;
      }
    }
    return false;
  }

  WaveCurve m_oFreq;
  WaveCurve m_oGain;
  int32_t m_iOwnerTag = -1;
  bool m_bLowFreqHold = false, m_bHighFreqHold = false, m_bLowGainHold = false, m_bHighGainHold = false;
  bool m_bInvertedFreq = false, m_bInvertedGain = false;
  float m_fGainOutput = 0.0f;
  int32_t m_iFreqOutput = 22050;
  int32_t m_iBaseFrequency = 22050;
  float m_fGainInput = 0.0f, m_fFreqInput = 0.0f;
  float m_fWeightInput = 0.0f, m_fFreqWeightInput = 0.0f;
  float m_fGainWeight = 0.0f, m_fFreqWeight = 0.0f;
  float m_fGainWeightAdjuster = 0.0f;
  float m_fGainLimiter = 1.0f;
  CKD_Sound* m_poSound = nullptr;
  bool m_bEnabled = false;
  float m_fGainGlobalWeight = 1.0f;
  float m_fWeightThreshold = 0.0f;
};
