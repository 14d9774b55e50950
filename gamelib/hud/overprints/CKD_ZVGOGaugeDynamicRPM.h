// CKD_ZVGOGaugeDynamicRPM: the page of the bike's own rev counter, loaded
// by the overprint for its player. Its segments are the movie's
// "IMG_rpm_<n>" objects (at most 50), each lit from n x 100 rpm; the shift
// light "IMG_change_point" from the bike's shift point; the speed (with
// its km/h and mph images) and the gear. It hides while the rider is
// down, and draws only while layouts draw and the "Gauge" option is on.
#pragma once

#include <atomic>
#include <cstdint>

#include "gamelib/hud/pages/CKD_RaceView.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_Gear.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_SpeedDisplay.h"
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"
#include "libs/genericlib/IObject.h"

class IKD_HudVehicle;

class CKD_ZVGOGaugeDynamicRPM : public CKD_RaceView, public IObject {
 public:
  static constexpr int kMaxSegments = 50;

  explicit CKD_ZVGOGaugeDynamicRPM(CKD_ZFlashFile* movie);
  ~CKD_ZVGOGaugeDynamicRPM() override;
  void Release() override { CKD_RaceView::Release(); }

  // Loads the player's gauge movie and hands it the vehicle; null (and
  // nothing loaded) when there is no movie, it cannot be loaded or has no
  // gauge view.
  static CKD_ZVGOGaugeDynamicRPM* Load(CKD_ZPlayer* player, int32_t view, const IKD_HudVehicle* vehicle);
  // Unloads the page's own movie (the page goes with it).
  void Unload();

  void Update(float dt) override;
  bool PreFrame(float dt) override;
  void ViewRegisterObj(CKD_ZPlacedObj* object) override;
  void OnEvent(IObject* sender, int32_t code, int32_t data) override;

  void SetVehicle(const IKD_HudVehicle* vehicle, int32_t shiftPoint);
  int GetSegmentCount() const { return m_iSegments; }
  float GetThreshold(int i) const { return m_afThresholds[i]; }
  CKD_ZOGOImage& Segment(int i) { return m_aoSegments[i]; }
  CKD_ZOGOImage& ChangePoint() { return m_oChangePoint; }
  bool IsHidden() const { return m_bHidden; }
  int GetMenuId() const { return m_iMenuId; }

 private:
  void ApplyOptions();

  CKD_ZOGOImage m_oChangePoint{"IMG_change_point"};
  CKD_ZOGO_SpeedDisplay m_oSpeed;
  CKD_ZOGO_Gear m_oGear;
  CKD_ZOGOImage m_aoSegments[kMaxSegments];
  float m_afThresholds[kMaxSegments] = {};
  int m_iSegments = 0;
  const IKD_HudVehicle* m_poVehicle = nullptr;
  int32_t m_iShiftPoint = 0;
  int m_iMenuId = 0;
  // Written by the update, read by the render side.
  std::atomic<bool> m_bHidden{false};
  IObject* m_poOptions = nullptr;
};
