// CKD_ZOChangeScene: the fade clip of a crash reset and of scene changes, a
// view plug-in. It darkens the screen early enough to be black when the
// player's bike is put back ("FRM_in" covers the screen), holds or fades
// back as its mode says, and switches the race sounds off while black.
// The module-wide count of running scene changes lets the race overprint
// refuse a pause meanwhile.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_HudListener.h"
#include "libs/plyxplayer/ZPlugin.h"

class IKD_HudVehicle;

class CKD_ZOChangeScene : public CKD_ZPlugin, public CKD_HudListener {
 public:
  static constexpr int32_t kCoveredEvent = 6711705;

  explicit CKD_ZOChangeScene(const char* name);

  void Update(float dt) override;
  void OnFrameLabel(const char* label) override;

  void Start(int32_t mode);
  void ReturnFromBlack();
  void SetVehicle(const IKD_HudVehicle* vehicle) { m_poVehicle = vehicle; }
  int32_t GetState() const { return m_iState; }
  int32_t GetMode() const { return m_iMode; }
  float GetInTime() const { return m_fInTime; }

  static int32_t RunningCount();
  // The race sounds' switch (the race audio installs it).
  static void (*s_pfnSetRaceSounds)(bool enabled);

 private:
  void Play();
  void Stop();
  void SetSounds(bool on);

  float m_fInTime = -1.0f;
  const IKD_HudVehicle* m_poVehicle = nullptr;
  int32_t m_iState = 0;
  int32_t m_iMode = 3;
  bool m_bHold = false;
  float m_fStartClock = 0.0f;
};
