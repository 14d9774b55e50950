// CRumbleManager: the pads' force-feedback effects: named effects read from
// "Data\rumbleEffect.tml", each a list of channels with a curve played over
// one second, and three playing slots per pad. The play component starts
// effects by kind; once per step UpdatePad sums the slots' curves into one
// value per channel and sets the pad's motors. A timed effect fades out over
// its duration, a looping one (negative duration) runs until stopped.
//
// The file is outside input: values that do not read are 0, element names
// are not compared, and at most kMaxChannels channels of an effect drive
// motors. Pads are 0 to 15; any other pad is refused before a table is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IKD_PadMotors;

class CRumbleManager {
 public:
  static constexpr int kPads = 16;
  static constexpr int kSlots = 3;
  static constexpr int kMaxChannels = 8;
  static constexpr const char* kEffectsFile = "Data\\rumbleEffect.tml";
  // Effect kinds the play component starts.
  enum EKind : int32_t {
    KIND_NONE = 0, KIND_WALL = 1, KIND_VEHICLE = 2, KIND_GRASS = 3, KIND_SAND = 4,
    KIND_RUMBLE_STRIP = 5, KIND_TARMAC = 6, KIND_IDLE = 7, KIND_STEER = 8,
  };

  struct SKD_Channel {
    int32_t m_iChannel = 0;
    std::vector<float> m_afCurve;
  };
  struct SKD_Slot {
    float m_fPhase = 0.0f;
    float m_fTimeLeft = 0.0f;
    float m_fInvDuration = 0.0f;
    float m_fMultiplier = 0.0f;
    int32_t m_iEffectId = -1;
    const std::vector<SKD_Channel>* m_pChannels = nullptr;  // the effect's, while playing
  };

  CRumbleManager();

  // Reads the effects through the game's file system; false when the file
  // does not open or is not XML.
  bool LoadEffects(const char* path);
  bool LoadEffectsFromText(const char* text, size_t size);
  // The effect name of a kind (null for none).
  static const char* EffectName(int kind);
  void PlayEffect(const char* name, int pad, float multiplier, float duration);
  // The curve's value at x in 0..1; 0 for a curve of fewer than two points.
  static float lineval(float x, int count, const float* curve);
  void UpdatePad(IKD_PadMotors* motors, int pad, float dt);
  // Frees the pad's slots.
  void StopPad(int pad);

  bool IsLoaded() const { return m_bLoaded; }
  int GetEffectCount() const { return static_cast<int>(m_oEffects.size()); }
  int GetChannelMaximum() const { return m_iChannelMax; }
  const std::vector<SKD_Channel>* FindEffect(const char* name) const;
  const SKD_Slot& GetSlot(int pad, int slot) const { return m_aoSlots[pad & 15][slot < 0 || slot >= kSlots ? 0 : slot]; }
  void SetPadEnabled(int pad, bool on) {
    if (pad >= 0 && pad < kPads) m_abPadEnabled[pad] = on;
  }
  void SetRumbleEnabled(bool on) { m_bRumbleEnabled = on; }

 private:
  std::map<std::string, std::vector<SKD_Channel>> m_oEffects;
  std::map<std::string, int32_t> m_oEffectIds;
  SKD_Slot m_aoSlots[kPads][kSlots];
  bool m_abPadEnabled[kPads];
  bool m_bLoaded = false;
  bool m_bRumbleEnabled = true;
  int32_t m_iChannelMax = 0;
};
