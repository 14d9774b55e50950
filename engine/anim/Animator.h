// ORV::CAnimator: plays a list of animations onto a list of target scene
// objects. It moves a play head between a start and an end time, forwards
// or backwards, looping or stopping at the end; gives every animation the
// play head as its local time; lets its selected blending technique combine
// the animations into one pose sample per target (in result buffers that
// persist between updates, so a steady update allocates nothing); and
// writes every target's local matrix from that pose. Target index k of the
// animations' tracks is the k-th target here.
//
// ORV::CAnimator::IBTechnique is the blending technique interface: it
// reaches its owner's animations and result buffers through the protected
// forwarding operations below. CDefaultBTechnique layers the animations in
// order: the first overwrites, the others blend by their factors.
#pragma once

#include <cstdint>

#include "engine/anim/AnimClassIds.h"
#include "engine/anim/AnimSRT.h"
#include "engine/anim/Animation.h"
#include "orv/ArchiveCollections.h"
#include "orv/GrowableArray.h"
#include "orv/Object.h"
#include "orv/ObjectId.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"

namespace ORV {

class CObject3d;

class ORV_API CAnimator : public Object {
 public:
  using eAnimResultId = uint32_t;
  using SampleArray = CGrowableArray<SAnimSRT>;

  enum ePlayFlags : uint32_t { PLAY_LOOP = 0x1, PLAY_REVERSE = 0x2, PLAY_PLAYING = 0x4 };

  struct SAnimEntry {
    CAnimation* m_poAnimation;  // one reference
    float m_fTime;
    float m_fBlendingFactor;
  };

  class ORV_API IBTechnique : public Object {
   public:
    void Dump() const override {}
    using Object::Copy;
    using Object::Instance;
    virtual eAnimResultId GetMaxUsedAnimResultId() const = 0;
    // Combines the owner's animations; answers the buffer with the result.
    virtual eAnimResultId Update() = 0;
    CAnimator* GetOwner() const { return m_poOwner; }

    // Base part (record under ClassId::CAnimator_IBTechnique): the object
    // part, then the owner as an object record.
    SerializeResult Save(ArchiveStream& stream) const;
    SerializeResult Load(ArchiveStream& stream, unsigned int version);
    // The memory-image walk (the layout is told beside the walk).
    unsigned Serialize(GArchive& archive) override;

   protected:
    IBTechnique() : m_poOwner(nullptr) {}
    void SetIdentity(eAnimResultId id) { m_poOwner->SetIdentity(id); }
    void Sample(eAnimResultId id, unsigned int i) { m_poOwner->Sample(id, i); }
    void Blend(eAnimResultId id, unsigned int i) { m_poOwner->Blend(id, i); }
    void Blend(eAnimResultId id, unsigned int i, float factor) { m_poOwner->Blend(id, i, factor); }
    void Blend(eAnimResultId id, unsigned int i, float time, float factor) { m_poOwner->Blend(id, i, time, factor); }
    void BlendBuffers(eAnimResultId id, eAnimResultId id2, float factor) { m_poOwner->BlendBuffers(id, id2, factor); }
    void CopyBuffer(eAnimResultId id, eAnimResultId id2) { m_poOwner->CopyBuffer(id, id2); }
    unsigned int GetAnimationsNumber() const { return m_poOwner->GetAnimationsNumber(); }

   private:
    friend class CAnimator;
    CAnimator* m_poOwner;  // no reference
  };

  class ORV_API CDefaultBTechnique : public IBTechnique {
   public:
    unsigned GetClassId() const override { return ClassId::CAnimator_CDefaultBTechnique; }
    static IBTechnique* Create();
    eAnimResultId GetMaxUsedAnimResultId() const override { return 0; }
    eAnimResultId Update() override;
    SerializeResult Save(ArchiveStream& stream) const;
    SerializeResult Load(ArchiveStream& stream, unsigned int version);
  };

  CAnimator();
  ~CAnimator() override;
  unsigned GetClassId() const override { return ClassId::CAnimator; }
  void Dump() const override {}
  using Object::Copy;
  using Object::Instance;

  // ---- play control
  void Play(uint32_t flags);
  void Play();
  void Pause() { m_uPlayFlags &= ~PLAY_PLAYING; }
  void Stop() {
    m_uPlayFlags &= ~PLAY_PLAYING;
    m_fCurTime = m_fStartTime;
  }
  bool IsPlaying() const { return (m_uPlayFlags & PLAY_PLAYING) != 0; }
  uint32_t GetPlayFlags() const { return m_uPlayFlags; }
  void SetPlayCurTime(float t) { m_fCurTime = t; }
  void SetPlayStartTime(float t);
  void SetPlayEndTime(float t);
  float GetPlayCurTime() const { return m_fCurTime; }
  float GetPlayStartTime() const { return m_fStartTime; }
  float GetPlayEndTime() const { return m_fEndTime; }
  float GetPlayDuration() const { return m_fEndTime - m_fStartTime; }
  void ResetPlayStartEndTimes();
  // Moves the play head by dt and writes the targets; false when not
  // playing, and on the update that reached the end of a non-looping run.
  bool Update(float dt);
  // Writes the targets from the animations at their current times.
  void ManualUpdate();

  // ---- animations (out-of-range indices change nothing)
  unsigned int InsertAnimation(unsigned int position, CAnimation* animation, float blendingFactor);
  unsigned int AddAnimation(CAnimation* animation, float blendingFactor) {
    return InsertAnimation(m_aEntries.size(), animation, blendingFactor);
  }
  void RemoveAnimationByIndex(unsigned int i);
  bool RemoveAnimation(const CAnimation* animation);
  void RemoveAllAnimation();
  unsigned int GetAnimationsNumber() const { return m_aEntries.size(); }
  CAnimation* GetAnimation(unsigned int i) const { return i < m_aEntries.size() ? m_aEntries[i].m_poAnimation : nullptr; }
  int GetAnimIndex(const CAnimation* animation) const;
  void SetAnimTime(unsigned int i, float t) {
    if (i < m_aEntries.size()) m_aEntries[i].m_fTime = t;
  }
  void AddAnimTime(unsigned int i, float dt) {
    if (i < m_aEntries.size()) m_aEntries[i].m_fTime += dt;
  }
  float GetAnimTime(unsigned int i) const { return i < m_aEntries.size() ? m_aEntries[i].m_fTime : 0.0f; }
  void SetAllAnimationsTime(float t);
  void AddAllAnimationsTime(float dt);
  void SetAnimBlendingFactor(unsigned int i, float factor) {
    if (i < m_aEntries.size()) m_aEntries[i].m_fBlendingFactor = factor;
  }
  float GetAnimBlendingFactor(unsigned int i) const {
    return i < m_aEntries.size() ? m_aEntries[i].m_fBlendingFactor : 0.0f;
  }

  // ---- targets
  // False (nothing changed) for an index not below the target count, which
  // only InsertAnimation raises.
  bool SetTarget(unsigned int index, CObject3d* object);
  CObject3d* GetTarget(unsigned int i) const { return i < m_apTargets.size() ? m_apTargets[i] : nullptr; }
  int GetTargetIndex(const CObject3d* object) const;
  unsigned int GetTargetsNumber() const { return m_apTargets.size(); }
  const CGrowableArray<CObject3d*>& GetTargets() const { return m_apTargets; }

  // ---- result buffers
  unsigned int GetAnimResultsNumber() const { return m_aResults.size(); }
  const SampleArray& GetAnimResult(eAnimResultId id) const { return m_aResults[id]; }

  // ---- techniques
  unsigned int AddBTechnique(IBTechnique* technique);
  void SelectBTechnique(unsigned int index);
  void RemoveBTechniqueByIndex(unsigned int i);
  bool RemoveBTechnique(const IBTechnique* technique);
  unsigned int GetBTechniquesNumber() const { return m_apTechniques.size(); }
  IBTechnique* GetBTechnique(unsigned int i) const { return i < m_apTechniques.size() ? m_apTechniques[i] : nullptr; }
  int GetBTechniqueIndex(const IBTechnique* technique) const;
  unsigned int GetSelectedTechnique() const { return m_uSelectedTechnique; }

  void Clear();
  void SetId(const CObjectId& id) { m_oId = id; }
  const CObjectId& GetId() const { return m_oId; }

  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 private:
  friend class IBTechnique;

  // The techniques' operations on the result buffers.
  void SetIdentity(eAnimResultId id);
  void Sample(eAnimResultId id, unsigned int i);
  void Blend(eAnimResultId id, unsigned int i);
  void Blend(eAnimResultId id, unsigned int i, float factor);
  void Blend(eAnimResultId id, unsigned int i, float time, float factor);
  void BlendBuffers(eAnimResultId id, eAnimResultId id2, float factor);
  void CopyBuffer(eAnimResultId id, eAnimResultId id2);

  // Result-buffer list at least count long, new buffers copies of buffer 0.
  bool EnsureResultBuffers(unsigned int count);
  // Target list and every result buffer at least count long.
  bool GrowTargets(unsigned int count);
  void ReleaseTechniques();
  // After loading: every list consistent with the others.
  void RepairAfterLoad();

  CGrowableArray<SAnimEntry> m_aEntries;
  CGrowableArray<CObject3d*> m_apTargets;
  CGrowableArray<SampleArray> m_aResults;
  SAnimSRT m_oScratch;
  CGrowableArray<IBTechnique*> m_apTechniques;
  uint32_t m_uSelectedTechnique;
  uint32_t m_uPlayFlags;
  float m_fCurTime;
  float m_fStartTime;
  float m_fEndTime;
  CObjectId m_oId;
};

template <>
struct ArchiveClassIdOf<CAnimator> {
  static constexpr uint32_t value = ClassId::CAnimator;
};
template <>
struct ArchiveClassIdOf<CAnimator::IBTechnique> {
  static constexpr uint32_t value = ClassId::CAnimator_IBTechnique;
};

}  // namespace ORV
