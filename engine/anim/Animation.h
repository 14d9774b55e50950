// ORV::CAnimation: a named set of tracks, each bound to a target index. It
// knows the time range its tracks cover and how many targets it drives,
// and writes its pose at a time into an array of pose samples indexed by
// target: overwriting them, blending into them by a weight, or — as a
// delta animation — composing onto them. Animators hold animations with a
// local time and a blending factor each; the world's animation manager
// keeps them; the game derives its skeletal animations from this class.
#pragma once

#include <cstdint>

#include "engine/anim/AnimSRT.h"
#include "engine/anim/AnimTrack.h"
#include "orv/ArchiveCollections.h"
#include "orv/GrowableArray.h"
#include "orv/Object.h"
#include "orv/ObjectId.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"
#include "orv/TString.h"

namespace ORV {

class CWorld;

class ORV_API CAnimation : public Object {
 public:
  struct SAnimTrackEntry {
    IAnimTrack* m_poTrack;  // one reference
    uint32_t m_uTargetIndex;
  };
  enum eFlags : uint32_t { FLAG_DELTA = 0x1 };
  // Target indices a record may carry: more targets than any skeleton or
  // hierarchy has, few enough that the pose buffers stay small.
  static constexpr uint32_t kMaxTargetIndex = 0xFFFF;

  CAnimation();
  ~CAnimation() override;
  unsigned GetClassId() const override { return ClassId::CAnimation; }
  void Dump() const override {}
  using Object::Copy;
  using Object::Instance;

  uint64_t SetName(const TString<char>& name);
  const CObjectId& GetId() const { return m_oId; }
  uint64_t GetNameHash() const { return m_oId.GetNameHash(); }
  const TString<char>& DebugGetName() const { return m_oId.DebugGetName(); }

  // ---- tracks
  // Answers the new entry's index; the track gains a reference.
  unsigned int AddAnimTrack(IAnimTrack* track, unsigned int targetIndex);
  // Out-of-range indices change nothing.
  void RemoveAnimTrackByIndex(unsigned int i);
  bool RemoveAnimTrack(const IAnimTrack* track);
  bool RemoveAnimTrackByTargetIndex(unsigned int target);
  void RemoveAllAnimTracks();
  IAnimTrack* GetAnimTrackByIndex(unsigned int i) const { return i < m_aEntries.size() ? m_aEntries[i].m_poTrack : nullptr; }
  int GetAnimTrackIndex(const IAnimTrack* track) const;
  IAnimTrack* FindAnimTrackByTargetIndex(unsigned int target) const;
  unsigned int GetAnimTracksNumber() const { return m_aEntries.size(); }
  unsigned int GetTargetIndexByIndex(unsigned int i) const {
    return i < m_aEntries.size() ? m_aEntries[i].m_uTargetIndex : 0;
  }
  unsigned int GetTargetsNumber() const { return m_uTargetsNumber; }
  // Targets number and time range from the entries.
  void Synchronize();

  // ---- time and delta
  float GetStartTime() const { return m_fStartTime; }
  float GetEndTime() const { return m_fEndTime; }
  float GetDuration() const { return m_fEndTime - m_fStartTime; }
  uint32_t GetFlags() const { return m_uFlags; }
  bool IsDeltaAnimation() const { return (m_uFlags & FLAG_DELTA) != 0; }
  // Once only: a delta animation stays as it is.
  void ConvertToDeltaAnimation(float t);
  void ReinterpretAsDeltaAnimation() { m_uFlags |= FLAG_DELTA; }

  // ---- evaluation into pose arrays indexed by target (samples past the
  // array's end are skipped)
  void UpdateOverwrite(CGrowableArray<SAnimSRT>& poses, float t) const;
  void UpdateBlend(CGrowableArray<SAnimSRT>& poses, float t, float weight, SAnimSRT& scratch) const;

  // ---- copies: the destination shares this animation's tracks
  void Copy(CAnimation& destination, CWorld* world) const;
  void Instance(CAnimation& destination) const;

  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 protected:
  explicit CAnimation(unsigned int capacity);

 private:
  void ReleaseEntries();

  CObjectId m_oId;
  CGrowableArray<SAnimTrackEntry> m_aEntries;
  uint32_t m_uTargetsNumber;
  uint32_t m_uFlags;
  float m_fStartTime;
  float m_fEndTime;
};

template <>
struct ArchiveClassIdOf<CAnimation> {
  static constexpr uint32_t value = ClassId::CAnimation;
};

}  // namespace ORV
