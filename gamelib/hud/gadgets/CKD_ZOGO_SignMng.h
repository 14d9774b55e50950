// CKD_ZOGO_SignMng: the curve warning signs, a view plug-in. Walking the
// track's sign list by the distance the pilot covered on the lap, it shows
// the current sign (curve, ninety-degree curve, hairpin, chicane; mirrored
// or not) with its arrow, coloured from green through yellow to red by how
// far the bike's speed is above the pilot's target for the curve.
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"
#include "libs/plyxplayer/ZPlugin.h"

class IKD_HudVehicle;

// One sign: its clip and its image.
class CKD_ZOGO_CurveSign : public CKD_ZMovieInterface {
 public:
  CKD_ZOGO_CurveSign(const char* clip, const char* image) : CKD_ZMovieInterface(clip), m_oImage(image) {}
  bool OnPlaceObject(CKD_ZPlacedObj* object) override { return m_oImage.Bind(object); }
  CKD_ZOGOImage& Image() { return m_oImage; }

 private:
  CKD_ZOGOImage m_oImage;
};

class CKD_ZOGO_SignMng : public CKD_ZPlugin {
 public:
  CKD_ZOGO_SignMng();

  void Update(float dt) override;
  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;

  void SetUp(const IKD_HudVehicle* vehicle, const SKD_HudCurveSign* signs, int32_t count);
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  int32_t GetCurrentSign() const { return m_iCurrent; }
  CKD_ZOGO_CurveSign& Sign(int i) { return m_aoSigns[i & 3]; }
  CKD_ZOGOImage& Arrow() { return m_oArrow; }
  // The colour for a speed above the target (m/s), before the scale.
  SKD_ZColorTransform ColourFor(float f) const;

 private:
  CKD_ZOGO_CurveSign m_aoSigns[4] = {CKD_ZOGO_CurveSign("MOV_curva", "img_curva"),
                                     CKD_ZOGO_CurveSign("MOV_curva90", "img_curva90"),
                                     CKD_ZOGO_CurveSign("MOV_inversione", "img_inversione"),
                                     CKD_ZOGO_CurveSign("MOV_chicane", "IMG_chicane")};
  CKD_ZOGOImage m_oArrow{"IMG_sffreccia"};
  bool m_bEnabled;
  int32_t m_iPosition = 0;
  const IKD_HudVehicle* m_poVehicle = nullptr;
  int32_t m_iCurrent = -1;  // type 1 to 8, -1 none
  bool m_bDoneForLap = false;
  float m_fLastDistance = -1.0f;
  float m_fSpeedScale = 1.0f;
  float m_afStops[3] = {0.0f, 0.0f, 0.0f};
  const SKD_HudCurveSign* m_pSigns = nullptr;
  int32_t m_iSignCount = 0;
};
