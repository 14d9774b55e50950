/*
 * Adds a rider's name to a split time. The constructor prepares one text for each rider in the
 * race, up to kNames, and SetName() later assigns one of them by vehicle index.
 */
#include "gamelib/hud/gadgets/CKD_ZOGONamedSplitTime.h"

#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/HudClip.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "libs/plyxplayer/ZPlacedObj.h"

CKD_ZOGONamedSplitTime::CKD_ZOGONamedSplitTime(const char* name) : CKD_ZOGOSplitTime(name) {
  IKD_HudRace* race = CKD_HudContext::Race();
  const int32_t count = race ? race->GetVehicleCount() : 0;
  for (int32_t i = 0; i < kNames && i < count; ++i) KD_HudSetName(m_aoNames[i], race->GetRiderName(i));
  m_oNoName.SetId("EMPTY_STRING", 1);
  m_oName.SetTextMode(3);
}

bool CKD_ZOGONamedSplitTime::OnPlaceObject(CKD_ZPlacedObj* object) {
  if (m_oName.Bind(object)) {
    // Binding can happen more than once; the flag keeps the same names from being added to the
    // precache again.
    if (!m_bPrecached) {
      m_bPrecached = true;
      for (CKD_ZTextEntry& n : m_aoNames)
        if (!n.IsEmpty()) object->AddPrecachedText(&n);
    }
    return true;
  }
  return CKD_ZOGOSplitTime::OnPlaceObject(object);
}

void CKD_ZOGONamedSplitTime::SetName(int32_t rider) {
  const CKD_ZTextEntry& name = rider >= 0 && rider < kNames ? m_aoNames[rider] : m_oNoName;
  m_oName.Assign(name);
}
