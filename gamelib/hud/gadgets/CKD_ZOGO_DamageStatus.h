// CKD_ZOGO_DamageStatus: the bike status box ("MOV_bike_health"), a view
// plug-in: the suspension, engine and brake icons coloured by their damage,
// the two tyre wear bars and tyre icons coloured by the tyres' state. It
// shows when damage is on for the race and "BikesStateIndicator" is set,
// and hides while the rider is down.
#pragma once

#include "gamelib/hud/gadgets/CKD_HudListener.h"
#include "gamelib/hud/gadgets/CKD_ZOGODamageItem.h"
#include "gamelib/hud/gadgets/CKD_ZOGOTireEfficiency.h"
#include "libs/plyxplayer/ZPlugin.h"

class IKD_HudVehicle;

class CKD_ZOGO_DamageStatus : public CKD_ZPlugin, public CKD_HudListener {
 public:
  CKD_ZOGO_DamageStatus();

  void Update(float dt) override;
  bool ViewRegisterObj(CKD_ZPlacedObj* object) override;

  void SetVehicle(const IKD_HudVehicle* vehicle);
  bool IsShown() const { return m_bShown; }
  CKD_ZOGODamageItem& Suspension() { return m_aoItems[0]; }
  CKD_ZOGODamageItem& Engine() { return m_aoItems[1]; }
  CKD_ZOGODamageItem& Brake() { return m_aoItems[2]; }
  CKD_ZOGOTireEfficiency& TyreBar(int wheel) { return m_aoTyreBars[wheel & 1]; }
  CKD_ZOGOImage& TyreImage(int wheel) { return m_aoTyreImages[wheel & 1]; }

 protected:
  void OnOptionsChanged() override { ApplyShown(); }

 private:
  void ApplyShown();
  void BuildTyreKeys(int wheel);

  const IKD_HudVehicle* m_poVehicle = nullptr;
  float m_fDamageScale = 1.0f;
  CKD_ZOGOImage m_oIcon{"IMG_sficona"};
  CKD_ZOGODamageItem m_aoItems[3] = {CKD_ZOGODamageItem("IMG_break_susp"), CKD_ZOGODamageItem("IMG_break_engine"),
                                     CKD_ZOGODamageItem("IMG_break_brake")};
  CKD_ZOGOTireEfficiency m_aoTyreBars[2] = {CKD_ZOGOTireEfficiency("MOV_cons_ant"),
                                           CKD_ZOGOTireEfficiency("MOV_cons_post")};
  CKD_ZOGOImage m_aoTyreImages[2] = {CKD_ZOGOImage("IMG_tires_ant"), CKD_ZOGOImage("IMG_tires_pos")};
  CKD_ZOGOColorInterpolator m_aoTyreColours[2];
  SKD_ZOGOColorKey m_aaTyreKeys[2][4];
  float m_fLastKey = -1.0f;
  bool m_bShown = true;
};
