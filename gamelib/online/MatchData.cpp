/*
 * Moves a match configuration between the object, a fixed-size record in a bit stream and the keys
 * of a search listing. Serialize and Deserialize have to visit the same fields in the same order,
 * since the record carries no names or tags. Deserialize and FromHost both fill a separate
 * MatchData and put it through IsAcceptable before the caller gets it.
 */
#include "gamelib/online/MatchData.h"

#include "gamelib/net/matchmaking/INetHost.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/net/transport/BitStreamBatch.h"
#include "gamelib/online/OnlineTracks.h"

namespace ONLINE {

// Fifteen 32-bit values and one 64-bit value make 15 * 4 + 8 = 68 bytes, which is WIRE_BYTES: a
// new field means changing that constant and Deserialize too. Signed values are cast, so -1
// travels as 0xFFFFFFFF and comes back as -1.
bool MatchData::Serialize(NET::BitStream& s) const {
  NET::BitWriteBatch w(s, WIRE_BYTES * 8);
  w.UInt32(static_cast<uint32_t>(m_oVariable.m_iTrack));
  w.UInt32(static_cast<uint32_t>(m_oVariable.m_iWeather));
  w.UInt32(static_cast<uint32_t>(m_oVariable.m_iLaps));
  w.UInt32(m_uMatchType);
  w.UInt32(static_cast<uint32_t>(m_iPublicSlots));
  w.UInt32(static_cast<uint32_t>(m_iReserved));
  w.UInt32(static_cast<uint32_t>(m_iGameMode));
  w.UInt32(static_cast<uint32_t>(m_iTeamChamp));
  w.UInt32(static_cast<uint32_t>(m_iOptionMT));
  w.UInt32(static_cast<uint32_t>(m_iOptionFCKPT));
  w.UInt32(static_cast<uint32_t>(m_iStyle));
  w.UInt32(static_cast<uint32_t>(m_iOptionCOL));
  w.UInt32(static_cast<uint32_t>(m_iChampWord));
  w.UInt32(static_cast<uint32_t>(m_iQualifying));
  w.UInt64(m_uChampTracks);
  w.UInt32(static_cast<uint32_t>(m_iChampRaces));
  return w.Ok();
}

bool MatchData::Deserialize(NET::BitStream& s) {
  // Reading into a local object means that a short stream or a refused value leaves this one
  // unchanged.
  MatchData m;
  {
    NET::BitReadBatch r(s, WIRE_BYTES * 8);
    if (!r.Ok()) return false;
    m.m_oVariable.m_iTrack = static_cast<int32_t>(r.UInt32());
    m.m_oVariable.m_iWeather = static_cast<int32_t>(r.UInt32());
    m.m_oVariable.m_iLaps = static_cast<int32_t>(r.UInt32());
    m.m_uMatchType = r.UInt32();
    m.m_iPublicSlots = static_cast<int32_t>(r.UInt32());
    m.m_iReserved = static_cast<int32_t>(r.UInt32());
    m.m_iGameMode = static_cast<int32_t>(r.UInt32());
    m.m_iTeamChamp = static_cast<int32_t>(r.UInt32());
    m.m_iOptionMT = static_cast<int32_t>(r.UInt32());
    m.m_iOptionFCKPT = static_cast<int32_t>(r.UInt32());
    m.m_iStyle = static_cast<int32_t>(r.UInt32());
    m.m_iOptionCOL = static_cast<int32_t>(r.UInt32());
    m.m_iChampWord = static_cast<int32_t>(r.UInt32());
    m.m_iQualifying = static_cast<int32_t>(r.UInt32());
    m.m_uChampTracks = r.UInt64();
    m.m_iChampRaces = static_cast<int32_t>(r.UInt32());
    if (!r.Ok()) return false;
  }
  if (!m.IsAcceptable()) return false;
  *this = m;
  return true;
}

// Covers the variable part only: weather 4 and laps -1 pass, weather 5 and laps -2 do not.
bool MatchData::IsAcceptable() const {
  return IsValidTrackIndex(m_oVariable.m_iTrack) && m_oVariable.m_iWeather >= WEATHER_OPEN &&
         m_oVariable.m_iWeather <= WEATHER_RANDOM && m_oVariable.m_iLaps >= -1;
}

MatchDataPtr MatchData::FromHost(const NET::INetHost& host) {
  auto m = std::make_shared<MatchData>();
  m->m_iPublicSlots = static_cast<int32_t>(host.GetTotalPublicSlot());
  m->m_oVariable.m_iLaps = host.GetInt32("NLAPS");
  m->m_iStyle = host.GetInt32("STYLE");
  m->m_iOptionCOL = host.GetInt32("COL");
  m->m_oVariable.m_iWeather = host.GetInt32("WT");
  m->m_iOptionFCKPT = host.GetInt32("FCKPT");
  m->m_iOptionMT = host.GetInt32("MT");
  m->m_iGameMode = host.GetGameMode();
  // Set here, not read from the listing, in place of the default 2. m_iReserved and m_iChampWord
  // keep their default -1.
  m->m_uMatchType = 1;
  m->m_uChampTracks = host.GetInt64("TRK");
  m->m_iChampRaces = host.GetInt32("NRS");
  m->m_iQualifying = host.GetInt32("QUAL");
  m->m_iTeamChamp = host.GetInt32("TMCH");
  // The listing gives the track by name; a name that leads to no valid index makes the result
  // null.
  const NET::NetAttribute name = host.GetAttribute("mapname");
  m->m_oVariable.m_iTrack = GetTrackIndex(name.GetString());
  if (!m->IsAcceptable()) return nullptr;
  return m;
}

}  // namespace ONLINE
