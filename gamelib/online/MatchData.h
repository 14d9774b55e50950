// ONLINE::MatchData: the configuration of one online match (mode, track,
// laps, weather, realism, championship settings) as it travels in the
// session's "F" message and as it maps onto the advertised session keys.
// -1 means open: any value in a search filter, the host's current setting
// in a host's match data. The variable part (track, weather, laps) is what
// may change between the races of one session.
//
// The wire form is 68 bytes, every value little-endian; the extra fields
// go out in an order that differs from their declaration, and that order
// is the format. A record from a peer is taken whole or not at all, and
// only with a track index that names a track, a weather from -1 to 4 and a
// lap count of at least -1, so no page ever looks past the track list.
#pragma once

#include <cstdint>
#include <memory>

namespace NET {
class BitStream;
class INetHost;
}  // namespace NET

namespace ONLINE {

enum EOnlineGameMode : int32_t { GAMEMODE_OL_QUICKRACE = 10, GAMEMODE_OL_CHAMPIONSHIP = 11 };
enum EOnlineWeather : int32_t { WEATHER_OPEN = -1, WEATHER_SUNNY = 0, WEATHER_RANDOM = 4 };

struct VariableMatchData {
  int32_t m_iTrack = -1;
  int32_t m_iWeather = -1;
  int32_t m_iLaps = -1;
  bool operator==(const VariableMatchData& o) const {
    return m_iTrack == o.m_iTrack && m_iWeather == o.m_iWeather && m_iLaps == o.m_iLaps;
  }
};

class MatchData;
using MatchDataPtr = std::shared_ptr<MatchData>;

class MatchData {
 public:
  static constexpr uint32_t WIRE_BYTES = 68;

  MatchData() = default;
  virtual ~MatchData() = default;

  MatchDataPtr Clone() const { return std::make_shared<MatchData>(*this); }
  void CopyFrom(const MatchData& other) { *this = other; }
  bool Serialize(NET::BitStream& s) const;
  bool Deserialize(NET::BitStream& s);
  // The values a peer may send (see the header).
  bool IsAcceptable() const;
  // A match data from a search listing; null when the listing's values
  // are not acceptable.
  static MatchDataPtr FromHost(const NET::INetHost& host);

  int32_t GetTrack() const { return m_oVariable.m_iTrack; }
  int32_t GetWeather() const { return m_oVariable.m_iWeather; }
  int32_t GetLaps() const { return m_oVariable.m_iLaps; }
  void SetTrack(int32_t v) { m_oVariable.m_iTrack = v; }
  void SetWeather(int32_t v) { m_oVariable.m_iWeather = v; }
  void SetLaps(int32_t v) { m_oVariable.m_iLaps = v; }
  const VariableMatchData& GetVariablePart() const { return m_oVariable; }
  void SetVariablePart(const VariableMatchData& v) {
    m_oVariable.m_iLaps = v.m_iLaps;
    m_oVariable.m_iWeather = v.m_iWeather;
    m_oVariable.m_iTrack = v.m_iTrack;
  }

  VariableMatchData m_oVariable;
  uint32_t m_uMatchType = 2;
  int32_t m_iPublicSlots = -1;
  int32_t m_iReserved = -1;
  int32_t m_iGameMode = -1;
  int32_t m_iStyle = -1;          // "STYLE"
  int32_t m_iOptionMT = -1;       // "MT"
  int32_t m_iOptionCOL = -1;      // "COL"
  int32_t m_iOptionFCKPT = -1;    // "FCKPT"
  uint64_t m_uChampTracks = 0xFFFFFFFFull;  // "TRK"
  int32_t m_iChampRaces = -1;     // "NRS"
  int32_t m_iQualifying = -1;     // "QUAL"
  int32_t m_iChampWord = -1;
  int32_t m_iTeamChamp = 0;       // "TMCH"
};

}  // namespace ONLINE
