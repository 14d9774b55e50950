/*
 * Copies, loads and saves the eleven display switches, the HUD alpha and the rider-name flag. The
 * switches share one array whose index is tied to an XML element name by the table here, so table,
 * header list and outside users of an index must agree.
 */
#include "gamelib/database/options/CKD_VideoOptions.h"

#include "gamelib/database/master/DBReaders.h"
#include "libs/xmllib/XmlFile.h"

namespace {
const char16_t* const kSwitchNames[CKD_VideoOptions::kSwitches] = {
    u"KmUnit", u"LapIndicator", u"PositionIndicator", u"Timing",          u"TimeGaps", u"Gauge",
    u"BikesStateIndicator", u"TrackMap", u"DrivePath", u"DirectionArrows", u"InfoBox"};
}

CKD_VideoOptions& CKD_VideoOptions::operator=(const CKD_VideoOptions& o) {
  for (int i = 0; i < kSwitches; ++i) m_abSwitches[i] = o.m_abSwitches[i];
  HudAlpha = o.HudAlpha;
  RidersNames = o.RidersNames;
  return *this;
}

void CKD_VideoOptions::ReadXML(CKD_AbsXmlElement* element) {
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    bool done = DB::ReadInt(&HudAlpha, c, u"HudAlpha") || DB::ReadBool(&RidersNames, c, u"RidersNames");
    for (int i = 0; !done && i < kSwitches; ++i) done = DB::ReadBool(&m_abSwitches[i], c, kSwitchNames[i]);
  }
}

void CKD_VideoOptions::Serialize(uint16_t) {
  // The call order is the save layout: switches by index, then alpha, then names.
  for (bool& b : m_abSwitches) SerializeGBool(&b);
  SerializeGInt32(&HudAlpha);
  SerializeGBool(&RidersNames);
}
