// The memory-image walks of tracks, animations, animators and blending
// techniques (the key-framed tracks' walks are in AnimTrackKeyFramed.h).
//
// Track base (16 bytes): the object part, start and end time at 8 and 12.
// Constant track (48): the rotation at 16 and the translation at 32.
// Euler Bezier C1 track (48): the Euler track (44) and the mode word at 44.
// Animation (56): the object part, the identifier at 8, the entries at 24
// (8 bytes: the track, the target index), the targets number, the flags,
// the start and end time from 36.
// Animator (144): the object part, the animation entries at 8 (12 bytes:
// the animation, its time and blending factor), the targets at 20, the
// result buffers at 32 (arrays of 48-byte poses: rotation, translation,
// scale), the scratch pose at 48, the techniques at 96, the selected
// technique, play flags, current, start and end time from 108, the
// identifier at 128.
// Blending technique (12): the object part and the owner at 8 (never
// imaged: the animator that lists a technique owns it).
//
// Loaded objects obey their records' rules: every entry has its track or
// animation and a target index in range, every technique is present; each
// holds one reference per listed object, and the animator rebuilds its
// lists as after its record.
#include "engine/anim/AnimTrackConstant.h"
#include "engine/anim/AnimTrackEuler.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/scene/Object3d.h"
#include "orv/GArchive.h"
#include "orv/ImageValues.h"

namespace ORV {

namespace {

void WalkAnimPose(GArchive& archive, unsigned offset, SAnimSRT& pose) {
  SerializeValue(archive, offset, pose.m_qRotation);
  SerializeValue(archive, offset + 16, pose.m_vTranslation);
  SerializeValue(archive, offset + 32, pose.m_vScale);
}

bool AnimImageLoaded(GArchive& archive) { return archive.IsLoading() && !archive.WalkFailed(); }

}  // namespace

unsigned IAnimTrack::Serialize(GArchive& archive) {
  Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 16;
  float start = m_fStartTime, end = m_fEndTime;
  archive.Plain(8, start);
  archive.Plain(12, end);
  if (AnimImageLoaded(archive)) {
    m_fStartTime = start;
    m_fEndTime = end;
  }
  return 16;
}

unsigned CAnimTrackConstant::Serialize(GArchive& archive) {
  IAnimTrack::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 48;
  GQuaternion rotation = m_qRotation;
  GVector3 translation = m_vTranslation;
  SerializeValue(archive, 16, rotation);
  SerializeValue(archive, 32, translation);
  if (AnimImageLoaded(archive)) {
    m_qRotation = rotation;
    m_vTranslation = translation;
  }
  return 48;
}

unsigned CAnimTrackEulerBezierC1::Serialize(GArchive& archive) {
  TAnimTrackEuler<SEulerBezierC1KeyFrame>::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 48;
  archive.Plain(44, m_uModeWord);
  return 48;
}

unsigned CAnimation::Serialize(GArchive& archive) {
  Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 56;
  const bool loading = archive.IsLoading();
  CGrowableArray<SAnimTrackEntry> entries;
  if (!loading) entries = m_aEntries;
  uint32_t targets = m_uTargetsNumber, flags = m_uFlags;
  float start = m_fStartTime, end = m_fEndTime;
  // The identifier is walked in place: a copy would not keep the image's
  // hash-only form.
  archive.Member(8, m_oId);
  archive.Array(24, entries, 8, [loading](GArchive& a, SAnimTrackEntry& entry) {
    if (loading) entry = SAnimTrackEntry{nullptr, 0};
    a.Pointer(0, entry.m_poTrack);
    a.Plain(4, entry.m_uTargetIndex);
    if (a.IsLoading() && !a.WalkFailed() && (!entry.m_poTrack || entry.m_uTargetIndex > kMaxTargetIndex))
      a.FailWalk();
  });
  archive.Plain(36, targets);
  archive.Plain(40, flags);
  archive.Plain(44, start);
  archive.Plain(48, end);
  if (!AnimImageLoaded(archive)) return 56;
  ReleaseEntries();
  m_aEntries.swap(entries);
  for (SAnimTrackEntry& entry : m_aEntries) entry.m_poTrack->AddRef();
  m_uFlags = flags;
  m_fStartTime = start;
  m_fEndTime = end;
  // The targets number covers every entry, as after a record.
  m_uTargetsNumber = 0;
  for (const SAnimTrackEntry& entry : m_aEntries)
    if (entry.m_uTargetIndex + 1 > m_uTargetsNumber) m_uTargetsNumber = entry.m_uTargetIndex + 1;
  if (targets > m_uTargetsNumber && targets <= kMaxTargetIndex + 1) m_uTargetsNumber = targets;
  return 56;
}

unsigned CAnimator::IBTechnique::Serialize(GArchive& archive) {
  Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 12;
  archive.Blank(8);
  return 12;
}

unsigned CAnimator::Serialize(GArchive& archive) {
  Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 144;
  const bool loading = archive.IsLoading();
  CGrowableArray<SAnimEntry> entries;
  CGrowableArray<CObject3d*> targets;
  CGrowableArray<SampleArray> results;
  CGrowableArray<IBTechnique*> techniques;
  if (!loading) {
    entries = m_aEntries;
    targets = m_apTargets;
    results = m_aResults;
    techniques = m_apTechniques;
  }
  SAnimSRT scratch = m_oScratch;
  uint32_t selected = m_uSelectedTechnique, flags = m_uPlayFlags;
  float cur = m_fCurTime, start = m_fStartTime, end = m_fEndTime;
  archive.Array(8, entries, 12, [loading](GArchive& a, SAnimEntry& entry) {
    if (loading) entry = SAnimEntry{nullptr, 0.0f, 0.0f};
    a.Pointer(0, entry.m_poAnimation);
    a.Plain(4, entry.m_fTime);
    a.Plain(8, entry.m_fBlendingFactor);
    if (a.IsLoading() && !a.WalkFailed() && !entry.m_poAnimation) a.FailWalk();
  });
  archive.PointerArray(20, targets);
  archive.Array(32, results, 12, [](GArchive& a, SampleArray& samples) {
    a.Array(0, samples, 48, [](GArchive& b, SAnimSRT& pose) { WalkAnimPose(b, 0, pose); });
  });
  WalkAnimPose(archive, 48, scratch);
  archive.PointerArray(96, techniques);
  archive.Plain(108, selected);
  archive.Plain(112, flags);
  archive.Plain(116, cur);
  archive.Plain(120, start);
  archive.Plain(124, end);
  archive.Member(128, m_oId);
  if (!AnimImageLoaded(archive)) return 144;
  for (const IBTechnique* technique : techniques)
    if (!technique) {
      archive.FailWalk();
      return 144;
    }
  Clear();
  ReleaseTechniques();
  m_aEntries.swap(entries);
  for (SAnimEntry& entry : m_aEntries) entry.m_poAnimation->AddRef();
  m_apTargets.swap(targets);
  for (CObject3d* target : m_apTargets)
    if (target) target->AddRef();
  m_aResults.swap(results);
  m_oScratch = scratch;
  m_apTechniques.swap(techniques);
  for (IBTechnique* technique : m_apTechniques) {
    technique->AddRef();
    technique->m_poOwner = this;
  }
  m_uSelectedTechnique = selected;
  m_uPlayFlags = flags;
  m_fCurTime = cur;
  m_fStartTime = start;
  m_fEndTime = end;
  RepairAfterLoad();
  return 144;
}

}  // namespace ORV
