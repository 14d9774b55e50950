/*
 * Copies, compares, reads and saves one lap record, in which a time of -1 means there is none.
 * ReadXML fills it from the data file, Serialize walks it for the saves, and the two comparisons
 * rank laps. Each record frees its own bike texture string, so copying leaves that pointer alone.
 */
#include "gamelib/database/roster/SKD_TrackRecord.h"

#include "gamelib/database/master/DBReaders.h"

SKD_TrackRecord::~SKD_TrackRecord() { DB::FreeString(m_pcBikeTexture); }

// The texture pointer is already null from its initialiser when the assignment skips it, so the
// copy does not free the other record's string.
SKD_TrackRecord::SKD_TrackRecord(const SKD_TrackRecord& other) : CKD_SaveObj() { *this = other; }

SKD_TrackRecord& SKD_TrackRecord::operator=(const SKD_TrackRecord& o) {
  m_fTime = o.m_fTime;
  m_afPartial[0] = o.m_afPartial[0];
  m_afPartial[1] = o.m_afPartial[1];
  m_iYear = o.m_iYear;
  m_uMonth = o.m_uMonth;
  m_uDay = o.m_uDay;
  m_oDriver = o.m_oDriver;
  m_oBike = o.m_oBike;
  m_iOrigin = o.m_iOrigin;
  m_iCondition = o.m_iCondition;
  return *this;
}

void SKD_TrackRecord::ReadXML(CKD_AbsXmlElement* element) {
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    if (DB::ReadText(&m_oDriver, c, u"Driver")) {
      m_oDriver.m_uRow = 1;
    } else if (DB::NameIs(c, u"PartialTimes")) {
      int n = 0;
      for (CKD_AbsXmlElement* t = DB::FirstElement(c); t && n < 2; t = DB::NextElement(t), ++n)
        DB::ReadLapTime(&m_afPartial[n], t, u"Time");
    } else {
      DB::ReadText(&m_oBike, c, u"Bike") || DB::ReadInt(&m_iYear, c, u"Year") ||
          DB::ReadLapTime(&m_fTime, c, u"Time") || DB::ReadString(&m_pcBikeTexture, c, u"BikeTexture");
    }
  }
}

// Month, day and partial times do not count, and two records without a time are equal even when
// their conditions differ.
bool SKD_TrackRecord::Equals(const SKD_TrackRecord& o) const {
  if (!HasTime() && !o.HasTime()) return true;
  return m_fTime == o.m_fTime && m_oDriver.m_uRow == o.m_oDriver.m_uRow && m_oBike.m_uRow == o.m_oBike.m_uRow &&
         m_iYear == o.m_iYear && m_iOrigin == o.m_iOrigin && m_iCondition == o.m_iCondition;
}

// A tie is not better: 95.2 against 95.2 gives false, while 95.2 against -1 gives true.
bool SKD_TrackRecord::IsBetterThan(const SKD_TrackRecord& o) const {
  return HasTime() && (!o.HasTime() || o.m_fTime > m_fTime);
}

void SKD_TrackRecord::Serialize(uint16_t id) {
  SerializeGReal(&m_fTime);
  SerializeGReal(&m_afPartial[0]);
  SerializeGReal(&m_afPartial[1]);
  SerializeGInt32(&m_iYear);
  SerializeGUInt8(&m_uMonth);
  SerializeGUInt8(&m_uDay);
  SerializeObj(&m_oDriver, id);
  SerializeObj(&m_oBike, id);
  SerializeGInt32(&m_iOrigin);
  // IsWriting means that the pass writes into the members, which is a load.
  if (IsWriting()) DB::FreeString(m_pcBikeTexture);
  uint32_t texture = 0;  // the place of the texture name, never used
  SerializeGUInt32(&texture);
}
