// CKD_ZOGOIndicatorLight: a riding-aid light of two images, on and off.
// The aids do not report their work to the HUD, so the light shows off
// while enabled and nothing while not. CKD_ZOGOTcsLight and
// CKD_ZOGOAbsLight are the traction-control and anti-lock lights.
#pragma once

#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"

class CKD_ZOGOIndicatorLight {
 public:
  CKD_ZOGOIndicatorLight(const char* on, const char* off) : m_oOn(on), m_oOff(off) {}
  virtual ~CKD_ZOGOIndicatorLight() {}
  virtual void Update(float dt);

  bool Bind(CKD_ZPlacedObj* object) { return m_oOn.Bind(object) || m_oOff.Bind(object); }
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  CKD_ZOGOImage& On() { return m_oOn; }
  CKD_ZOGOImage& Off() { return m_oOff; }

 private:
  void* m_pReserved = nullptr;
  CKD_ZOGOImage m_oOn;
  CKD_ZOGOImage m_oOff;
  bool m_bEnabled = true;
};

class CKD_ZOGOTcsLight : public CKD_ZOGOIndicatorLight {
 public:
  CKD_ZOGOTcsLight() : CKD_ZOGOIndicatorLight("IMG_tcs_on", "IMG_tcs_off") {}
};

class CKD_ZOGOAbsLight : public CKD_ZOGOIndicatorLight {
 public:
  CKD_ZOGOAbsLight() : CKD_ZOGOIndicatorLight("IMG_abs_on", "IMG_abs_off") {}
};
