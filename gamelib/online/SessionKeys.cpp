/*
 * Translates session key indices into property names and hands single property changes to the
 * matchmaker. SetSessionProperty relies on the name lookup to filter its input: an index without a
 * name, such as 5, ends the call before the matchmaker is touched.
 */
#include "gamelib/online/SessionKeys.h"

#include "gamelib/net/matchmaking/INetMatchMaker.h"
#include "gamelib/online/OnlineTracks.h"

namespace ONLINE {

const char* GetSessionKeyName(int32_t keyIndex) {
  switch (keyIndex) {
    case SESSION_KEY_STYLE: return "STYLE";
    case SESSION_KEY_TRACK: return "mapname";
    case SESSION_KEY_LAPS: return "NLAPS";
    case SESSION_KEY_WEATHER: return "WT";
    case SESSION_KEY_MT: return "MT";
    case SESSION_KEY_FCKPT: return "FCKPT";
    case SESSION_KEY_COL: return "COL";
    case SESSION_KEY_NRS: return "NRS";
    case SESSION_KEY_QUAL: return "QUAL";
    case SESSION_KEY_CHST: return "CHST";
    default: return nullptr;
  }
}

void SetSessionProperty(NET::INetMatchMaker& matchmaker, int32_t keyIndex, int32_t value) {
  const char* name = GetSessionKeyName(keyIndex);
  if (!name) return;
  NET::NetAttribute a;
  if (keyIndex == SESSION_KEY_TRACK)
    a.SetString(GetTrackName(value));
  else
    a.SetInt(value);
  NET::CNetProperty property;
  property.name = name;
  // The property only points at the local attribute, so the attribute has to be filled before the
  // call and stay in scope during it.
  property.attribute = &a;
  matchmaker.SetSessionProperty(property);
}

}  // namespace ONLINE
