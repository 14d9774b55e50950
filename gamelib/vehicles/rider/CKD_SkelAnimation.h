// ORV::CKD_SkelAnimation: one rider animation of the common rider skeleton.
// It is created empty with one track slot per target of the reference
// animator and gets its key data from its archive file when first needed
// (or at once when autoloaded). Beside the tracks it carries what
// "Data\Animations.xml" says of it: the limb constraint masks at its first
// and last frame, the mean constraint height, its group and threshold, and
// the body box keys the fall body uses.
#pragma once

#include <cstdint>

#include "engine/anim/Animation.h"
#include "orv/GVector.h"
#include "orv/TString.h"

class IKD_RiderResources;

namespace ORV {

// The body box of the rider at six times of an animation.
struct SKD_BodyBoxKey {
  int8_t m_cNum;  // the file's key number (not used: keys sit at 0, 0.2, ... 1)
  GVector3 m_vMin;
  GVector3 m_vMax;
};

struct SKD_BodyBoxKeys {
  enum { kKeys = 6 };
  SKD_BodyBoxKey m_aKeys[kKeys];
  // The box at normalised time t (clamped to [0, 1]).
  void Evaluate(float t, GVector3& min, GVector3& max) const;
};

class CKD_SkelAnimation : public CAnimation {
 public:
  explicit CKD_SkelAnimation(unsigned int targets);
  ~CKD_SkelAnimation() override;

  // The key data from an archive: the resource context's animation list
  // when it holds one named after the file's base name, else the ".bin"
  // archive beside the path through the context's loader. False only when
  // the archive cannot be loaded.
  bool LoadAnimationBin(const char* path, IKD_RiderResources* resources);
  // Drops the key data (the tracks); the animation stays, not loaded.
  void Unload();
  // Drops the first key of every key-framed track, once.
  void SkipFirstKeyFrame();

  int32_t m_iId = 0;
  int8_t m_cLod = 0;
  bool m_bLoaded = false;
  bool m_bHasSubBone = false;
  int32_t m_iSubBoneId = -1;
  uint8_t m_uStartMask = 0;
  uint8_t m_uEndMask = 0;
  float m_fConstraintHeight = 0.0f;
  float m_fThreshold = 0.0f;
  uint8_t m_uGroup = 0;
  bool m_bSkipFirstKeyFrame = false;
  float m_fLoadedStartTime = 0.0f;
  bool m_bAutoload = false;
  bool m_bDeltaDone = false;  // converted into a delta animation once
  TString<char> m_sFileName;
  TString<char> m_sName;
  SKD_BodyBoxKeys* m_pBoxKeys = nullptr;  // owned, null without keys
};

}  // namespace ORV
