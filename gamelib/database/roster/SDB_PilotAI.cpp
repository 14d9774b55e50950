/*
 * Reads an AI rider's tuning values and preferred tracks from XML, and looks a track up among
 * them. Single values go through a table that pairs element names with fields, while PrefTracks is
 * handled apart. Elements that are absent leave the defaults in place, and unknown ones are
 * ignored.
 */
#include "gamelib/database/roster/SDB_PilotAI.h"

#include "gamelib/database/master/DBReaders.h"

void SDB_PilotAI::Read(CKD_AbsXmlElement* element) {
  struct Named {
    const char16_t* name;
    float SDB_PilotAI::*field;
  };
  // A new float setting needs a row here as well as its field, or Read will pass over it.
  static const Named kFloats[] = {
      {u"MaxQualTimeRatio", &SDB_PilotAI::MaxQualTimeRatio},
      {u"MinQualTimeRatio", &SDB_PilotAI::MinQualTimeRatio},
      {u"SplineThrottle_MultTreshold", &SDB_PilotAI::SplineThrottle_MultTreshold},
      {u"DriverMaxDamage", &SDB_PilotAI::DriverMaxDamage},
      {u"FallDuration", &SDB_PilotAI::FallDuration},
      {u"ThrottleTreshold_InvRadiusLimit", &SDB_PilotAI::ThrottleTreshold_InvRadiusLimit},
      {u"SteerMaxError", &SDB_PilotAI::SteerMaxError},
      {u"ProbSteerError", &SDB_PilotAI::ProbSteerError},
      {u"ThrottleMaxError", &SDB_PilotAI::ThrottleMaxError},
      {u"ProbThrottleError", &SDB_PilotAI::ProbThrottleError},
      {u"ProbFall_OutTrack", &SDB_PilotAI::ProbFall_OutTrack},
      {u"ProbFall_OnTrack", &SDB_PilotAI::ProbFall_OnTrack},
      {u"BrakeDiffSpeed", &SDB_PilotAI::BrakeDiffSpeed},
      {u"SteerFactor", &SDB_PilotAI::SteerFactor},
      {u"StartDelay", &SDB_PilotAI::StartDelay},
      {u"TireDecayMult", &SDB_PilotAI::TireDecayMult},
      {u"ProbHiSide", &SDB_PilotAI::ProbHiSide},
  };
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::NameIs(c, u"PrefTracks")) {
      // The count restarts with each PrefTracks element, so a later one replaces the list from
      // entry 0.
      m_uPrefTrackCount = 0;
      for (CKD_AbsXmlElement* t = DB::FirstElement(c); t && m_uPrefTrackCount < kMaxPrefTracks;
           t = DB::NextElement(t)) {
        // The entry is taken before the name test: children Track, Other, Track give a count of 3,
        // with entry 1 left unread.
        SPrefTrack& p = m_aoPrefTracks[m_uPrefTrackCount++];
        if (!DB::NameIs(t, u"Track")) continue;
        p.m_oTrack.Set(DB::AttributeOrEmpty(t, u"key"));
        p.m_fMultTreshold = DB::AttributeFloat(t, u"MultTreshold");
        p.m_fMaxQualTimeRatio = DB::AttributeFloat(t, u"MaxQualTimeRatio");
        p.m_fMinQualTimeRatio = DB::AttributeFloat(t, u"MinQualTimeRatio");
      }
      continue;
    }
    for (const Named& n : kFloats)
      if (DB::ReadFloat(&(this->*n.field), c, n.name)) break;
  }
}

const SDB_PilotAI::SPrefTrack* SDB_PilotAI::FindPrefTrack(const SDB_Key& track) const {
  // If a track is listed twice, its first entry wins. The pointer refers into this object's own
  // array.
  for (uint32_t i = 0; i < m_uPrefTrackCount; ++i)
    if (m_aoPrefTracks[i].m_oTrack == track) return &m_aoPrefTracks[i];
  return nullptr;
}
