/*
 * Fills the process-wide tuning record of the rider animation from an XML file and looks up
 * animation alternatives in it. Two tables pair tag names with pointers to float members, so Load
 * stores a value by finding its tag instead of having code for each one. Load writes straight into
 * the record while it walks the sections and judges the version only at the end. Alternative then
 * searches the entries Load collected, and finds none before a Load or after a Reset.
 */
#include "gamelib/vehicles/rider/SKD_RiderAnimParams.h"

#include <cstdio>
#include <cstring>

#include "gamelib/vehicles/rider/RiderXml.h"
#include "libs/physics/PhysicsReport.h"

namespace {

constexpr const char* kParamsFunction = "CKD_RiderComponent::LoadAnimationParams";

struct SParamKey {
  const char* name;
  float SKD_RiderAnimParams::* field;
};

// The tag is the field's own name turned into text, so renaming a field also changes the tag that
// Load looks for in the file.
#define RIDER_PARAM(n) {#n, &SKD_RiderAnimParams::n}
const SParamKey kGeneralKeys[] = {
    RIDER_PARAM(Max_Vel_Stop),
    RIDER_PARAM(Wheelie_Damper),
    RIDER_PARAM(Wheelie_Amplify),
    RIDER_PARAM(Lean_Limit),
    RIDER_PARAM(Fall_Max_Vel_Stop),
    RIDER_PARAM(PreImpact_Time),
    RIDER_PARAM(Fall_Align_Time),
    RIDER_PARAM(Burnout_Vel_Animation_Amplify),
    RIDER_PARAM(Burnout_360_Vel_Animation_Amplify),
    RIDER_PARAM(Time_For_Blending_Down_Leg_With_Reverse_Walk),
    RIDER_PARAM(Vel_Animation_Amplify_ReverseWalk),
    RIDER_PARAM(Vel_Animation_Amplify_Head_In_ReverseWalk),
    RIDER_PARAM(Vel_Animation_Amplify_Fall_Finale),
    RIDER_PARAM(Vel_Animation_Amplify_Fall_Rolled),
    RIDER_PARAM(Vel_Animation_Amplify_Fall_Slide),
    RIDER_PARAM(Vel_Limit_ToSlowDown_Animation_Rolled),
    RIDER_PARAM(Vel_Limit_ToSlowDown_Animation_Slide),
    RIDER_PARAM(Val_Of_Lean_For_Flank_Anim),
    RIDER_PARAM(LookBack_Animation_Amplify),
    RIDER_PARAM(Minimum_Time_Before_New_LookBack),
    RIDER_PARAM(Max_Duration_LookBack),
    RIDER_PARAM(Min_TimeElapsed_When_Finish_Before_Anim_WinOrLose),
    RIDER_PARAM(Max_DiffTime_From_First_For_AnimLose),
    RIDER_PARAM(Amplify_Vel_Anim_WinLose),
    RIDER_PARAM(Amplify_Vel_Anim_Scroll_HiSide),
    RIDER_PARAM(Amplify_Vel_Anim_Scroll_Collision),
    RIDER_PARAM(Amplify_Vel_Anim_Angry),
    RIDER_PARAM(Time_Before_New_Anim_Scroll),
    RIDER_PARAM(Elevation_Damper_With_Help),
    RIDER_PARAM(Limit_Under_Start_Anim_Lean_Velocity),
    RIDER_PARAM(Vel_Animation_Amplify_Lean_Velocity),
    RIDER_PARAM(Blending_Time_To_Different_Anim),
    RIDER_PARAM(Upper_Limit_For_Fora_Gamba),
    RIDER_PARAM(Max_Dist_From_Curve_For_Fora_Gamba),
    RIDER_PARAM(Min_Inv_Radius_For_Gamba_Fora),
};
#undef RIDER_PARAM

struct SBlockKey {
  const char* name;
  float SKD_RiderAnimBlock::* field;
};
#define RIDER_BLOCK(n) {#n, &SKD_RiderAnimBlock::n}
// Names without a suffix; ReadRiderBlock adds the one its section uses.
const SBlockKey kBlockKeys[] = {
    RIDER_BLOCK(Steering_Amplify),
    RIDER_BLOCK(Steering_Damper),
    RIDER_BLOCK(Elevation_Damper),
    RIDER_BLOCK(Merge_Elevation_Steering_Damper),
    RIDER_BLOCK(Min_Elevation_Reduction_When_Merging),
    RIDER_BLOCK(Max_Elevation_Reduction_When_Merging),
    RIDER_BLOCK(Throttle_Damper),
    RIDER_BLOCK(ChangeGear_Damper),
    RIDER_BLOCK(FrontBrake_Damper),
    RIDER_BLOCK(RearBrake_Damper),
    RIDER_BLOCK(Vel_Anim_Prepare_Curve),
};
#undef RIDER_BLOCK

// Matches each child against the field names with the suffix added: "Steering_Damper" is read from
// "Steering_Damper_AI" in the AI section and from the plain name in the Player section. A field
// whose tag is absent keeps its value, and of a repeated tag the last one wins.
void ReadRiderBlock(CKD_AbsXmlElement* section, SKD_RiderAnimBlock& block, const char* suffix) {
  for (CKD_AbsXmlElement* e = section->GetFirstChild(); e; e = e->m_poNext) {
    for (const SBlockKey& k : kBlockKeys) {
      // The longest name has 36 characters, 39 with "_AI", so the text fits; a longer one would be
      // cut by snprintf and never match.
      char name[96];
      std::snprintf(name, sizeof name, "%s%s", k.name, suffix);
      if (!riderxml::SameTag(e, name)) continue;
      block.*k.field = e->GetFloat(0.0f);
      break;
    }
  }
}

}  // namespace

// Built on the first call. The struct has no initialisers of its own, so Reset gives the new
// record its zeros before it is handed out.
SKD_RiderAnimParams& SKD_RiderAnimParams::Instance() {
  static SKD_RiderAnimParams s_Params = [] {
    SKD_RiderAnimParams p;
    p.Reset();
    return p;
  }();
  return s_Params;
}

// Clearing raw bytes works because the struct holds only numbers, a flag and arrays of them; a
// member with a constructor or a virtual method would rule this out.
void SKD_RiderAnimParams::Reset() { std::memset(this, 0, sizeof *this); }

bool SKD_RiderAnimParams::Load(const char* path) {
  riderxml::Document doc(path);
  CKD_AbsXmlElement* root = doc.Root();
  if (!root) return false;
  // Stays 0 when the file has no "Ver", which fails the version test at the end.
  int32_t version = 0;
  // A re-read (after a wrong version) rebuilds the table rather than
  // appending the same entries again.
  m_iAlternatives = 0;
  // The entry that takes the alternatives being read. Only an OriginalAnimID changes it, so that
  // tag has to come before its AnimAlternativeID tags.
  SAlternatives* current = nullptr;
  for (CKD_AbsXmlElement* s = root->GetFirstChild(); s; s = s->m_poNext) {
    if (riderxml::SameTag(s, "General")) {
      for (CKD_AbsXmlElement* e = s->GetFirstChild(); e; e = e->m_poNext) {
        if (riderxml::SameTag(e, "Ver")) {
          version = e->GetInt(0);
          continue;
        }
        for (const SParamKey& k : kGeneralKeys) {
          if (!riderxml::SameTag(e, k.name)) continue;
          this->*k.field = e->GetFloat(0.0f);
          break;
        }
      }
    } else if (riderxml::SameTag(s, "AI")) {
      ReadRiderBlock(s, m_oAI, "_AI");
    } else if (riderxml::SameTag(s, "Player")) {
      ReadRiderBlock(s, m_oPlayer, "");
    } else if (riderxml::SameTag(s, "AnimSet")) {
      for (CKD_AbsXmlElement* w = s->GetFirstChild(); w; w = w->m_poNext) {
        if (!riderxml::SameTag(w, "AnimWithSet")) continue;
        for (CKD_AbsXmlElement* e = w->GetFirstChild(); e; e = e->m_poNext) {
          if (riderxml::SameTag(e, "OriginalAnimID")) {
            const int32_t id = e->GetInt(0);
            // Cleared before the checks, so the alternatives after a rejected id are dropped and
            // not added to the previous animation's entry.
            current = nullptr;
            if (id < 0 || id >= kAnimationIds) {
              Physics::Report("OriginalAnimID < 89", kParamsFunction, "animation id out of range");
            } else if (m_iAlternatives >= kMaxAlternativeEntries) {
              Physics::Report("entries < 64", kParamsFunction, "too many alternatives entries");
            } else {
              current = &m_aAlternatives[m_iAlternatives++];
              current->m_uOriginal = static_cast<uint16_t>(id);
              current->m_uCount = 0;
            }
          } else if (riderxml::SameTag(e, "AnimAlternativeID")) {
            const int32_t id = e->GetInt(0);
            // Without an entry to belong to, or outside the table, the id
            // has no place.
            if (!current) continue;
            if (id < 0 || id >= kAnimationIds) {
              Physics::Report("AnimAlternativeID < 89", kParamsFunction, "animation id out of range");
            } else if (current->m_uCount < kMaxAlternatives) {
              // Alternatives past the sixteenth are dropped without a report.
              current->m_auIds[current->m_uCount++] = static_cast<uint16_t>(id);
            }
          }
        }
      }
    }
  }
  if (version != kVersion) return false;
  m_bLoaded = true;
  return true;
}

// With the alternatives 40 and 41 for animation 12, style 1 gives 40, style 2 gives 41, and styles
// 0 and 3 give 12 itself. A negative animation comes back unchanged: as an unsigned value it lies
// far above the ids Load accepts.
int16_t SKD_RiderAnimParams::Alternative(int16_t animation, int style) const {
  if (style < 1) return animation;
  for (int i = 0; i < m_iAlternatives; ++i) {
    const SAlternatives& a = m_aAlternatives[i];
    if (a.m_uOriginal != static_cast<uint16_t>(animation)) continue;
    if (style <= a.m_uCount) return static_cast<int16_t>(a.m_auIds[style - 1]);
    // The first entry for an animation decides; a later one with the same original id is not
    // consulted.
    return animation;
  }
  return animation;
}
