// CKD_ZOGOPreviousRiderFlag ("MOV_opponent"): the floating name tag over
// the nearest rider ahead (behind while looking back). It is placed where
// the rider's position, raised with distance, projects on the screen, and
// it shrinks and fades with distance; switching to a new rider ahead
// waits a second so the tag does not flicker between two.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_HudListener.h"
#include "gamelib/menus/widgets/CVOS_ZOText.h"
#include "libs/plyxplayer/ZCallbackInterface.h"
#include "libs/plyxplayer/ZColorTransform.h"
#include "libs/plyxplayer/ZTextEntry.h"
#include "orv/GMatrix.h"

class IKD_HudVehicle;

class CKD_ZOGOPreviousRiderFlag : public CKD_ZFrameInterface, public CKD_HudListener {
 public:
  static constexpr int kNames = 27;
  static constexpr float kMaxDistance = 100.0f;

  CKD_ZOGOPreviousRiderFlag();
  ~CKD_ZOGOPreviousRiderFlag() override;

  void OnFrame(float dt) override;
  void OnBind() override;
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

  virtual void BuildNames();
  virtual void SetName(int32_t index);
  virtual float GetScale(float distance) const;
  virtual float GetAlpha(float distance) const;

  // The online play layer gives the flag its online riders' form; the
  // overprints of an online race make theirs through it (engine allocator,
  // given back with DestroyOnline). Null while online play is not built in.
  using OnlineMaker = CKD_ZOGOPreviousRiderFlag* (*)();
  static void SetOnlineMaker(OnlineMaker maker);
  static CKD_ZOGOPreviousRiderFlag* MakeOnline();
  static void DestroyOnline(CKD_ZOGOPreviousRiderFlag* flag);

  void SetVehicle(const IKD_HudVehicle* vehicle) { m_poVehicle = vehicle; }
  int32_t GetTarget() const { return m_iTarget; }
  bool IsEnabled() const { return m_bEnabled; }
  const ORV::GMatrix& GetExtraMatrix() const { return m_oMatrix; }
  const SKD_ZColorTransform& GetColor() const { return m_oColor; }
  CVOS_ZOText& NameText() { return m_oName; }

 protected:
  void OnOptionsChanged() override;
  // For the online flag, which names riders and colours the flag itself.
  CKD_ZTextEntry& NameEntry(int32_t index) { return m_aoNames[index]; }
  SKD_ZColorTransform& Color() { return m_oColor; }
  // The red, green and blue part every frame's colour starts from (the
  // identity but for a team-coloured flag); the alpha is the distance's.
  SKD_ZColorTransform& Tint() { return m_oTint; }

 private:
  void Hide();

  CKD_ZTextEntry m_aoNames[kNames];
  CVOS_ZOText m_oName{"TXT_opp_name"};
  bool m_bPrecached = false;
  SKD_ZColorTransform m_oColor;
  SKD_ZColorTransform m_oTint;
  const IKD_HudVehicle* m_poVehicle = nullptr;
  int32_t m_iTarget = -1;
  float m_fSwitchTimer = 1.0f;
  float m_afBase[2] = {0.0f, 0.0f};
  float m_afScale[2] = {1.0f, 1.0f};
  ORV::GMatrix m_oMatrix{ORV::IdentityFlag};
  bool m_bEnabled = false;
};
