/*
 * Fills the AI parameter record from an XML tree of two levels, sections under the root and value
 * elements under the sections. ReadRoot offers each value element to the single-value key table,
 * then to the rubber-band keys, then to the two probe key sets, and the first reader that takes it
 * ends the search. The section's name only picks the rubber-band slot; single values and probes go
 * to the same members from whichever section holds them. Load wraps this with opening and closing
 * the document.
 */
#include "gamelib/vehicles/ai/SKD_AIParams.h"

#include <cmath>

#include "gamelib/database/master/DBReaders.h"
#include "libs/xmllib/AbsXmlDoc.h"
#include "libs/xmllib/AbsXmlElement.h"

namespace ai_params {

struct SingleKey {
  const char16_t* key;
  float SKD_AIParams::*member;
};

// The empty u"" literal in front joins with the narrow key and makes it UTF-16; the default is
// unused here, since the member initialisers take it.
#define KD_AI_KEY(name, key, def) {u"" key, &SKD_AIParams::name},
const SingleKey kSingleKeys[] = {KD_AI_SINGLE_FIELDS(KD_AI_KEY)};
#undef KD_AI_KEY
static_assert(sizeof kSingleKeys / sizeof kSingleKeys[0] == SKD_AIParams::kSingles, "64 single values");

// The section names choose the rubber-band slot exactly, letter case
// included; any other name is slot 0.
int RubberbandSlot(CKD_AbsXmlElement* section) {
  static const char16_t* const kNames[] = {u"Rubberband_Easy", u"Rubberband_Normal", u"Rubberband_Hard",
                                          u"Rubberband_Legend"};
  const char16_t* name = section->GetNameW();
  if (!name) return 0;
  for (int slot = 0; slot < 4; ++slot) {
    const char16_t* a = name;
    const char16_t* b = kNames[slot];
    while (*a && *a == *b) ++a, ++b;
    // A match needs both strings to end together, so "Rubberband_Hard" is slot 2 but
    // "Rubberband_Hard2" falls through to slot 0.
    if (*a == 0 && *b == 0) return slot;
  }
  return 0;
}

// The sizes are kept squared: the probes compare squared distances.
bool ReadProbe(SKD_CollisionProbe& p, CKD_AbsXmlElement* e, const char16_t* const keys[5]) {
  float v = 0.0f;
  if (DB::ReadFloat(&p.m_fFrontDistance, e, keys[0]) || DB::ReadFloat(&p.m_fLateralX, e, keys[2]) ||
      DB::ReadFloat(&p.m_fLateralY, e, keys[3]))
    return true;
  // Read through a temporary so that only the square reaches the record: a size of 3 is stored as
  // 9.
  if (DB::ReadFloat(&v, e, keys[1])) {
    p.m_fFrontSize2 = v * v;
    return true;
  }
  if (DB::ReadFloat(&v, e, keys[4])) {
    p.m_fLateralSize2 = v * v;
    return true;
  }
  return false;
}

}  // namespace ai_params

int32_t SKD_AIParams::NodesAtZero() const {
  // A sample count: kept within what any spline could hold.
  const float n = NodesAtSpeedZero;
  // Written as a negation so that NaN gives 0, as zero and negative values do.
  if (!(n > 0.0f)) return 0;
  // The cap comes before the cast, since converting a float beyond the int32 range is undefined.
  return n > 100000.0f ? 100000 : static_cast<int32_t>(n);
}

bool SKD_AIParams::Load(const char* path) {
  CKD_AbsXmlDoc* doc = DB::OpenDocument(path);
  if (!doc) return false;
  ReadRoot(DB::RootOf(doc));
  DB::CloseDocument(doc);
  return true;
}

void SKD_AIParams::ReadRoot(CKD_AbsXmlElement* root) {
  using namespace ai_params;
  // ReadProbe addresses the keys by position, so both arrays must keep this order.
  static const char16_t* const kProbeKeys[5] = {u"CollDistance_Front", u"CollSize_Front", u"CollDistance_LateralX",
                                                u"CollDistance_LateralY", u"CollSize_Lateral"};
  static const char16_t* const kProbeHumanKeys[5] = {u"CollDistance_Front_Human", u"CollSize_Front_Human",
                                                     u"CollDistance_LateralX_Human", u"CollDistance_LateralY_Human",
                                                     u"CollSize_Lateral_Human"};
  for (CKD_AbsXmlElement* s = DB::FirstElement(root); s; s = DB::NextElement(s)) {
    const int slot = RubberbandSlot(s);
    SKD_RubberbandParams& r = m_aoRubberband[slot];
    for (CKD_AbsXmlElement* e = DB::FirstElement(s); e; e = DB::NextElement(e)) {
      bool done = false;
      for (const SingleKey& k : kSingleKeys) {
        if (DB::ReadFloat(&(this->*k.member), e, k.key)) {
          done = true;
          break;
        }
      }
      if (done) continue;
      if (DB::ReadFloat(&r.m_fDistanceForward, e, u"Rubberband_DistanceForward") ||
          DB::ReadFloat(&r.m_fDistanceBackMin, e, u"Rubberband_DistanceBackMin") ||
          DB::ReadFloat(&r.m_fDistanceBackMax, e, u"Rubberband_DistanceBackMax") ||
          DB::ReadFloat(&r.m_fLinearity, e, u"Rubberband_Linearity") ||
          DB::ReadFloat(&r.m_fMultMin, e, u"Rubberband_MultMin") ||
          DB::ReadFloat(&r.m_fMultMax, e, u"Rubberband_MultMax") || DB::ReadInt(&r.m_iRefPos, e, u"Rubberband_RefPos"))
        continue;
      if (ReadProbe(m_oProbe, e, kProbeKeys)) continue;
      ReadProbe(m_oProbeHuman, e, kProbeHumanKeys);
    }
  }
  // Stored as an integer: the file's float truncated toward zero.
  NodesAtSpeedZero = std::trunc(NodesAtSpeedZero);
}
