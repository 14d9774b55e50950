/*
 * Runs the play head and keeps the lists behind it in step. Update moves the head, copies it into
 * the entries' times and calls ManualUpdate, where the selected technique fills a result buffer
 * and its poses go into the target matrices. Techniques work on the buffers through their owner
 * pointer, so adding and loading set it, and removal clears it. InsertAnimation grows buffers and
 * target slots before it adds an entry, and the lists hold references that removal and Clear give
 * back. Load reads in the order Save writes and ends with RepairAfterLoad.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"
#include "orv/GMathInline.h"
#include "orv/GMathLib.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// The play head moved back into (start, end] by whole lengths L, as the
// step-by-step subtraction would; far jumps take the closed form so a huge
// step on a short range cannot spin.
float AnimatorWrapDown(float t, float end, float length) {
  // With a range of 0 to 2 and t = 5, steps is ceil(1.5) = 2 and the loop goes 5, 3, 1. With t =
  // 101, steps is 50, so the closed form lands on 1 at once. The loop still runs afterwards to
  // take up a rounding error, and its guard ends it where subtracting the length no longer changes
  // a large t.
  const float steps = std::ceil((t - end) / length);
  if (steps > 16.0f) t -= steps * length;
  for (int guard = 0; t > end && guard < 32; ++guard) t -= length;
  return t;
}

float AnimatorWrapUp(float t, float start, float length) {
  // Mirror of AnimatorWrapDown for backward play: with a range of 0 to 2 and t = -3, the loop goes
  // -3, -1, 1. The result lies in [start, end), so a head exactly on the start stays there.
  const float steps = std::ceil((start - t) / length);
  if (steps > 16.0f) t += steps * length;
  for (int guard = 0; t < start && guard < 32; ++guard) t += length;
  return t;
}

}  // namespace

// ---------------------------------------------------------------- techniques

SerializeResult CAnimator::IBTechnique::Save(ArchiveStream& stream) const {
  // Load must read these two parts in the same order, the object part first and then the owner
  // record.
  stream.GetOwner()->SaveBaseInterface(static_cast<const Object*>(this), ClassId::Object);
  stream.GetOwner()->SaveObject(m_poOwner, ClassId::CAnimator);
  return SerializeResult{ClassId::CAnimator_IBTechnique, 0, nullptr};
}

// The owner record is read but not trusted: the animator that lists the
// technique makes itself its owner when it is loaded, so a record cannot
// leave a technique pointing at an animator that does not hold it.
SerializeResult CAnimator::IBTechnique::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<Object*>(this), ClassId::Object, Archive::eINTERFACE_BASE);
  CAnimator* owner = nullptr;
  stream.GetOwner()->LoadObject(owner, ClassId::CAnimator);
  return SerializeResult{ClassId::CAnimator_IBTechnique, 0, nullptr};
}

// The caller receives the technique with one reference and must release it once a list has taken
// its own. The result can be null, which callers here test for.
CAnimator::IBTechnique* CAnimator::CDefaultBTechnique::Create() {
  return GMemNew<CDefaultBTechnique>(gmem, __FILE__, __LINE__, __func__);
}

// Layers everything in buffer 0. Entry 0 is sampled outright, so its blending factor has no
// effect; each later entry blends over the result so far, which makes the order of the entries
// matter. Without entries buffer 0 is left as it was and is still the answer.
CAnimator::eAnimResultId CAnimator::CDefaultBTechnique::Update() {
  CAnimator* owner = GetOwner();
  if (!owner || owner->m_aEntries.empty()) return 0;
  Sample(0, 0);
  for (unsigned int i = 1; i < owner->m_aEntries.size(); ++i) Blend(0, i);
  return 0;
}

SerializeResult CAnimator::CDefaultBTechnique::Save(ArchiveStream& stream) const {
  stream.GetOwner()->SaveBaseInterface(static_cast<const IBTechnique*>(this), ClassId::CAnimator_IBTechnique);
  return SerializeResult{ClassId::CAnimator_CDefaultBTechnique, 0, nullptr};
}

SerializeResult CAnimator::CDefaultBTechnique::Load(ArchiveStream& stream, unsigned int) {
  stream.GetOwner()->LoadInterface(static_cast<IBTechnique*>(this), ClassId::CAnimator_IBTechnique,
                                   Archive::eINTERFACE_BASE);
  return SerializeResult{ClassId::CAnimator_CDefaultBTechnique, 0, nullptr};
}

// ---------------------------------------------------------------- life

CAnimator::CAnimator()
    : m_uSelectedTechnique(0), m_uPlayFlags(0), m_fCurTime(0.0f), m_fStartTime(0.0f), m_fEndTime(0.0f) {
  // AddBTechnique takes its own reference, so releasing the creation reference leaves the list as
  // the only holder. If creation fails the list stays empty, and ManualUpdate then does nothing.
  if (IBTechnique* technique = CDefaultBTechnique::Create()) {
    AddBTechnique(technique);
    technique->Release();
  }
  // There are no targets yet, so buffer 0 starts with no poses; GrowTargets lengthens it when
  // animations arrive.
  EnsureResultBuffers(1);
}

// Clear keeps the first technique, so ReleaseTechniques is needed to let go of that one too.
CAnimator::~CAnimator() {
  Clear();
  ReleaseTechniques();
}

void CAnimator::ReleaseTechniques() {
  for (unsigned int i = 0; i < m_apTechniques.size(); ++i) {
    if (!m_apTechniques[i]) continue;
    // A technique may outlive this animator through another reference, so its plain owner pointer
    // is cleared before the release. The test leaves the pointer alone when another animator has
    // since added the technique and become its owner.
    if (m_apTechniques[i]->m_poOwner == this) m_apTechniques[i]->m_poOwner = nullptr;
    m_apTechniques[i]->Release();
  }
  m_apTechniques.clear();
  m_uSelectedTechnique = 0;
}

// Returns the animator to an empty state but keeps the technique at index 0 and the list of result
// buffers, whose poses alone are dropped. Extra techniques are removed from the back, so the first
// is never shifted. The identifier is left as it is.
void CAnimator::Clear() {
  for (unsigned int i = 0; i < m_aEntries.size(); ++i)
    if (m_aEntries[i].m_poAnimation) m_aEntries[i].m_poAnimation->Release();
  m_aEntries.clear();
  for (unsigned int i = 0; i < m_apTargets.size(); ++i)
    if (m_apTargets[i]) m_apTargets[i]->Release();
  m_apTargets.clear();
  for (unsigned int i = 0; i < m_aResults.size(); ++i) m_aResults[i].clear();
  m_uPlayFlags = 0;
  m_fCurTime = m_fStartTime = m_fEndTime = 0.0f;
  while (m_apTechniques.size() > 1) RemoveBTechniqueByIndex(m_apTechniques.size() - 1);
  m_uSelectedTechnique = 0;
}

// ---------------------------------------------------------------- play

void CAnimator::Play(uint32_t flags) {
  // The given flags replace the old ones, so a loop or reverse bit that is not passed again is
  // lost; Play without arguments passes the current ones. A head resting at the far end goes back
  // to the beginning of its direction: a forward run from 0 to 2 that stopped at 2 starts again at
  // 0, while one paused at 1 resumes there.
  m_uPlayFlags = flags | PLAY_PLAYING;
  if (!(m_uPlayFlags & PLAY_REVERSE)) {
    if (m_fCurTime == m_fEndTime) m_fCurTime = m_fStartTime;
  } else if (m_fCurTime == m_fStartTime) {
    m_fCurTime = m_fEndTime;
  }
}

void CAnimator::Play() { Play(m_uPlayFlags); }

// The head is only pushed forward when it would fall before the new start. The range set here is
// not permanent: an inserted animation can widen it, and ResetPlayStartEndTimes replaces it.
void CAnimator::SetPlayStartTime(float t) {
  m_fStartTime = t;
  if (m_fCurTime < t) m_fCurTime = t;
}

void CAnimator::SetPlayEndTime(float t) {
  m_fEndTime = t;
  if (m_fCurTime > t) m_fCurTime = t;
}

// Takes the union of the animations' ranges: 1 to 3 and 2 to 5 give 1 to 5. The first entry sets
// both ends unconditionally, since otherwise the initial 0 would count as a start time. The head
// is then clamped into the new range. Entries are used without a null test, so the list must never
// hold a null animation.
void CAnimator::ResetPlayStartEndTimes() {
  m_fStartTime = m_fEndTime = 0.0f;
  for (unsigned int i = 0; i < m_aEntries.size(); ++i) {
    const CAnimation* a = m_aEntries[i].m_poAnimation;
    if (i == 0 || a->GetStartTime() < m_fStartTime) m_fStartTime = a->GetStartTime();
    if (i == 0 || a->GetEndTime() > m_fEndTime) m_fEndTime = a->GetEndTime();
  }
  if (m_fCurTime > m_fEndTime) m_fCurTime = m_fEndTime;
  if (m_fCurTime < m_fStartTime) m_fCurTime = m_fStartTime;
}

bool CAnimator::Update(float dt) {
  if (!IsPlaying()) return false;
  const bool loop = (m_uPlayFlags & PLAY_LOOP) != 0;
  // A looping run on a range without positive length is pinned to the start below, because the
  // wrap functions divide by this length.
  const float length = m_fEndTime - m_fStartTime;
  if (m_uPlayFlags & PLAY_REVERSE) {
    m_fCurTime -= dt;
    if (loop) {
      if (!(length > 0.0f))
        m_fCurTime = m_fStartTime;
      else if (m_fCurTime < m_fStartTime)
        m_fCurTime = AnimatorWrapUp(m_fCurTime, m_fStartTime, length);
    } else if (m_fCurTime < m_fStartTime) {
      // The head is put exactly on the limit before the playing bit is dropped, so the last pose
      // written is the one at the limit and not one beyond it. The comparison is strict: a head
      // that lands exactly on the limit is still playing.
      m_fCurTime = m_fStartTime;
      m_uPlayFlags &= ~PLAY_PLAYING;
    }
  } else {
    m_fCurTime += dt;
    if (loop) {
      if (!(length > 0.0f))
        m_fCurTime = m_fStartTime;
      else if (m_fCurTime > m_fEndTime)
        m_fCurTime = AnimatorWrapDown(m_fCurTime, m_fEndTime, length);
    } else if (m_fCurTime > m_fEndTime) {
      m_fCurTime = m_fEndTime;
      m_uPlayFlags &= ~PLAY_PLAYING;
    }
  }
  // Every entry's time is overwritten here, so times set with SetAnimTime last only until the next
  // Update; to pose animations at separate times, set them and call ManualUpdate directly. Both
  // calls also run on the update that ends the run, which is how the final pose reaches the
  // targets.
  SetAllAnimationsTime(m_fCurTime);
  ManualUpdate();
  return IsPlaying();
}

void CAnimator::ManualUpdate() {
  if (m_uSelectedTechnique >= m_apTechniques.size()) return;
  // The technique answers which buffer holds its result; an id without a buffer leaves the targets
  // untouched.
  const eAnimResultId r = m_apTechniques[m_uSelectedTechnique]->Update();
  if (r >= m_aResults.size()) return;
  const SampleArray& samples = m_aResults[r];
  // Each pose goes straight into its target's local matrix, which is then
  // reported changed (what SetLocalMatrix does, without the copy).
  for (unsigned int k = 0; k < m_apTargets.size() && k < samples.size(); ++k) {
    CObject3d* target = m_apTargets[k];
    if (!target) continue;
    const SAnimSRT& s = samples[k];
    GMathMatrixTransformationInline(target->GetLocalMatrixForEdit(), s.m_vScale, s.m_qRotation, s.m_vTranslation);
    target->NotifyMatrixChanged();
  }
}

// ---------------------------------------------------------------- animations

unsigned int CAnimator::InsertAnimation(unsigned int position, CAnimation* animation, float blendingFactor) {
  // The returned position is also given when nothing was inserted, so it does not tell success;
  // GetAnimationsNumber does.
  if (!animation) return position;
  if (position > m_aEntries.size()) position = m_aEntries.size();
  // A new entry takes the time of entry 0, so that it is in step with the others even before the
  // next Update.
  const SAnimEntry entry{animation, m_aEntries.size() ? m_aEntries[0].m_fTime : 0.0f, blendingFactor};
  // Growing comes first, so that an entry never stands in the list without target slots and poses
  // for the indices it drives. If memory runs out here the entry list is unchanged.
  if (!GrowTargets(animation->GetTargetsNumber())) return position;
  if (!m_aEntries.insert(m_aEntries.begin() + position, entry)) return position;
  animation->AddRef();
  // The first animation sets the play range and moves the head to its start; later ones only widen
  // the range and leave the head alone.
  if (m_aEntries.size() == 1) {
    m_fStartTime = m_fCurTime = animation->GetStartTime();
    m_fEndTime = animation->GetEndTime();
  } else {
    if (animation->GetStartTime() < m_fStartTime) m_fStartTime = animation->GetStartTime();
    if (animation->GetEndTime() > m_fEndTime) m_fEndTime = animation->GetEndTime();
  }
  return position;
}

void CAnimator::RemoveAnimationByIndex(unsigned int i) {
  if (i >= m_aEntries.size()) return;
  CAnimation* animation = m_aEntries[i].m_poAnimation;
  // The entry leaves the list before the reference is given up, as the release may destroy the
  // animation. Target slots and buffers keep their size.
  m_aEntries.erase(m_aEntries.begin() + i);
  if (animation) animation->Release();
  if (m_aEntries.size())
    ResetPlayStartEndTimes();
  else
    m_fCurTime = m_fStartTime = m_fEndTime = 0.0f;
}

bool CAnimator::RemoveAnimation(const CAnimation* animation) {
  const int index = GetAnimIndex(animation);
  if (index < 0) return false;
  RemoveAnimationByIndex(static_cast<unsigned int>(index));
  return true;
}

// Unlike Clear, this keeps the targets, the buffers with their last poses, the play flags and the
// techniques.
void CAnimator::RemoveAllAnimation() {
  for (unsigned int i = 0; i < m_aEntries.size(); ++i)
    if (m_aEntries[i].m_poAnimation) m_aEntries[i].m_poAnimation->Release();
  m_aEntries.clear();
  m_fCurTime = m_fStartTime = m_fEndTime = 0.0f;
}

// The same animation may be listed more than once; the first entry is the one found, and so the
// one RemoveAnimation takes out.
int CAnimator::GetAnimIndex(const CAnimation* animation) const {
  for (unsigned int i = 0; i < m_aEntries.size(); ++i)
    if (m_aEntries[i].m_poAnimation == animation) return static_cast<int>(i);
  return -1;
}

void CAnimator::SetAllAnimationsTime(float t) {
  for (unsigned int i = 0; i < m_aEntries.size(); ++i) m_aEntries[i].m_fTime = t;
}

void CAnimator::AddAllAnimationsTime(float dt) {
  for (unsigned int i = 0; i < m_aEntries.size(); ++i) m_aEntries[i].m_fTime += dt;
}

// ---------------------------------------------------------------- targets

bool CAnimator::SetTarget(unsigned int index, CObject3d* object) {
  if (index >= m_apTargets.size()) return false;
  // The new object is referenced before the old one is released, so setting the object that is
  // already in the slot cannot destroy it. Null empties the slot.
  if (object) object->AddRef();
  CObject3d* old = m_apTargets[index];
  m_apTargets[index] = object;
  if (old) old->Release();
  return true;
}

// Passing null finds the first empty slot.
int CAnimator::GetTargetIndex(const CObject3d* object) const {
  for (unsigned int i = 0; i < m_apTargets.size(); ++i)
    if (m_apTargets[i] == object) return static_cast<int>(i);
  return -1;
}

bool CAnimator::GrowTargets(unsigned int count) {
  // The lists only grow. Buffers are lengthened before the target list, so if memory runs out the
  // target count stays unchanged and some buffers are merely longer than needed, which
  // ManualUpdate's double bound allows for.
  if (count <= m_apTargets.size()) return true;
  for (unsigned int i = 0; i < m_aResults.size(); ++i)
    if (m_aResults[i].size() < count && !m_aResults[i].resize(count, SAnimSRT())) return false;
  return m_apTargets.resize(count, nullptr);
}

// ---------------------------------------------------------------- techniques

unsigned int CAnimator::AddBTechnique(IBTechnique* technique) {
  // On failure the answer is the list size, an index that holds no technique. Adding does not
  // select the technique, and buffers for it are made only when SelectBTechnique is called.
  if (!technique || !m_apTechniques.push_back(technique)) return m_apTechniques.size();
  technique->AddRef();
  technique->m_poOwner = this;
  return m_apTechniques.size() - 1;
}

void CAnimator::SelectBTechnique(unsigned int index) {
  if (index >= m_apTechniques.size()) return;
  m_uSelectedTechnique = index;
  // Ids count from 0, so a technique whose highest id is 2 needs three buffers.
  EnsureResultBuffers(m_apTechniques[index]->GetMaxUsedAnimResultId() + 1);
}

void CAnimator::RemoveBTechniqueByIndex(unsigned int i) {
  if (i >= m_apTechniques.size()) return;
  IBTechnique* technique = m_apTechniques[i];
  m_apTechniques.erase(m_apTechniques.begin() + i);
  if (technique) {
    // As in ReleaseTechniques, the owner pointer is cleared only if it is still this animator, and
    // before the reference goes.
    if (technique->m_poOwner == this) technique->m_poOwner = nullptr;
    technique->Release();
  }
  if (m_uSelectedTechnique >= m_apTechniques.size()) m_uSelectedTechnique = 0;
}

bool CAnimator::RemoveBTechnique(const IBTechnique* technique) {
  const int index = GetBTechniqueIndex(technique);
  if (index < 0) return false;
  RemoveBTechniqueByIndex(static_cast<unsigned int>(index));
  return true;
}

int CAnimator::GetBTechniqueIndex(const IBTechnique* technique) const {
  for (unsigned int i = 0; i < m_apTechniques.size(); ++i)
    if (m_apTechniques[i] == technique) return static_cast<int>(i);
  return -1;
}

bool CAnimator::EnsureResultBuffers(unsigned int count) {
  // A technique asking for millions of buffers is broken, not busy.
  if (count > 256) count = 256;
  // Going from one buffer to three appends two copies of buffer 0, which gives them its length as
  // well as its poses. The copy is finished before push_back, which may move the list's storage.
  // Existing buffers are never removed, even when fewer are asked for.
  while (m_aResults.size() < count) {
    SampleArray copy;
    if (m_aResults.size())
      copy = m_aResults[0];
    else if (!copy.resize(m_apTargets.size(), SAnimSRT()))
      return false;
    if (!m_aResults.push_back(std::move(copy))) return false;
  }
  return true;
}

// ---------------------------------------------------------------- buffer operations

void CAnimator::SetIdentity(eAnimResultId id) {
  if (id >= m_aResults.size()) return;
  for (unsigned int k = 0; k < m_aResults[id].size(); ++k) m_aResults[id][k].SetIdentity();
}

// Overwrites poses at the entry's own time, without its blending factor; use it to lay the base
// that Blend works on.
void CAnimator::Sample(eAnimResultId id, unsigned int i) {
  if (id < m_aResults.size() && i < m_aEntries.size())
    m_aEntries[i].m_poAnimation->UpdateOverwrite(m_aResults[id], m_aEntries[i].m_fTime);
}

void CAnimator::Blend(eAnimResultId id, unsigned int i) {
  // The shorter forms fill in the entry's stored time and, here, its stored factor; all end in the
  // four-argument form, which checks the buffer id and lends m_oScratch as working space.
  if (i < m_aEntries.size()) Blend(id, i, m_aEntries[i].m_fTime, m_aEntries[i].m_fBlendingFactor);
}

void CAnimator::Blend(eAnimResultId id, unsigned int i, float factor) {
  if (i < m_aEntries.size()) Blend(id, i, m_aEntries[i].m_fTime, factor);
}

void CAnimator::Blend(eAnimResultId id, unsigned int i, float time, float factor) {
  if (id < m_aResults.size() && i < m_aEntries.size())
    m_aEntries[i].m_poAnimation->UpdateBlend(m_aResults[id], time, factor, m_oScratch);
}

// Moves buffer id towards id2 and leaves id2 unchanged: factor 0 keeps id, factor 1 gives id2. A
// translation of 2 against 6 with factor 0.25 becomes 3. Rotations are interpolated spherically,
// and poses beyond the shorter buffer are not touched.
void CAnimator::BlendBuffers(eAnimResultId id, eAnimResultId id2, float factor) {
  if (id >= m_aResults.size() || id2 >= m_aResults.size()) return;
  SampleArray& a = m_aResults[id];
  const SampleArray& b = m_aResults[id2];
  for (unsigned int k = 0; k < a.size() && k < b.size(); ++k) {
    GMathQuaternionSlerp(a[k].m_qRotation, a[k].m_qRotation, b[k].m_qRotation, factor);
    a[k].m_vTranslation = a[k].m_vTranslation + (b[k].m_vTranslation - a[k].m_vTranslation) * factor;
    a[k].m_vScale = a[k].m_vScale + (b[k].m_vScale - a[k].m_vScale) * factor;
  }
}

// Buffer id receives the poses of id2; equal ids are skipped, as there is nothing to copy.
void CAnimator::CopyBuffer(eAnimResultId id, eAnimResultId id2) {
  if (id < m_aResults.size() && id2 < m_aResults.size() && id != id2) m_aResults[id] = m_aResults[id2];
}

// ---------------------------------------------------------------- archive

SerializeResult CAnimator::Save(ArchiveStream& stream) const {
  // The order of the writes is the record's format, so a change here needs the same change in
  // Load. The loops end early once the stream has failed.
  Archive* archive = stream.GetOwner();
  archive->SaveBaseInterface(static_cast<const Object*>(this), ClassId::Object);
  stream << static_cast<uint32_t>(m_aEntries.size());
  for (unsigned int i = 0; i < m_aEntries.size() && stream.CanContinue(); ++i) {
    archive->SaveObject(m_aEntries[i].m_poAnimation, ClassId::CAnimation);
    stream << m_aEntries[i].m_fTime << m_aEntries[i].m_fBlendingFactor;
  }
  stream << m_apTargets;
  stream << static_cast<uint32_t>(m_aResults.size());
  for (unsigned int i = 0; i < m_aResults.size() && stream.CanContinue(); ++i) stream << m_aResults[i];
  stream << m_oScratch;
  stream << m_apTechniques;
  stream << m_uSelectedTechnique << m_uPlayFlags << m_fCurTime << m_fStartTime << m_fEndTime << m_oId;
  return SerializeResult{ClassId::CAnimator, 0, nullptr};
}

SerializeResult CAnimator::Load(ArchiveStream& stream, unsigned int) {
  Archive* archive = stream.GetOwner();
  archive->LoadInterface(static_cast<Object*>(this), ClassId::Object, Archive::eINTERFACE_BASE);
  Clear();
  ReleaseTechniques();
  // Clear only empties the buffers, so the list itself is dropped here before the recorded one is
  // read.
  m_aResults.clear();
  ArchiveDetail::ReadCounted(stream, m_aEntries, 3 + 8, [&stream, archive](SAnimEntry& entry) {
    entry = SAnimEntry{nullptr, 0.0f, 0.0f};
    archive->LoadObject(entry.m_poAnimation, ClassId::CAnimation);
    stream >> entry.m_fTime >> entry.m_fBlendingFactor;
    // An entry without an animation makes the record bad, because playing uses the pointer without
    // a test. Empty target slots are legal and are merely skipped below.
    if (stream.CanContinue() && !entry.m_poAnimation) stream.SetError(eARCHIVE_BAD_RECORD);
  });
  // Reading fills in plain pointers; this gives the list the references that Clear and the removal
  // methods later release.
  for (unsigned int i = 0; i < m_aEntries.size(); ++i) m_aEntries[i].m_poAnimation->AddRef();
  stream >> m_apTargets;
  for (unsigned int i = 0; i < m_apTargets.size(); ++i)
    if (m_apTargets[i]) m_apTargets[i]->AddRef();
  ArchiveDetail::ReadCounted(stream, m_aResults, 4, [&stream](SampleArray& samples) {
    ArchiveDetail::ReadCounted(stream, samples, 40, [&stream](SAnimSRT& s) { stream >> s; });
  });
  stream >> m_oScratch;
  stream >> m_apTechniques;
  for (unsigned int i = 0; i < m_apTechniques.size(); ++i) {
    if (m_apTechniques[i]) continue;
    stream.SetError(eARCHIVE_BAD_RECORD);
    // The list is emptied before any technique has been referenced, so nothing has to be released.
    // Its size becomes 0, which ends this loop and skips the next, and RepairAfterLoad then
    // supplies a default technique.
    m_apTechniques.clear();
  }
  for (unsigned int i = 0; i < m_apTechniques.size(); ++i) {
    m_apTechniques[i]->AddRef();
    m_apTechniques[i]->m_poOwner = this;
  }
  stream >> m_uSelectedTechnique >> m_uPlayFlags >> m_fCurTime >> m_fStartTime >> m_fEndTime >> m_oId;
  RepairAfterLoad();
  return SerializeResult{ClassId::CAnimator, 0, nullptr};
}

// Loaded lists are made consistent with one another: a technique to run,
// a selection inside the list, a target slot for every target index the
// animations use and a pose in every buffer for every target.
void CAnimator::RepairAfterLoad() {
  if (m_apTechniques.empty()) {
    if (IBTechnique* technique = CDefaultBTechnique::Create()) {
      AddBTechnique(technique);
      technique->Release();
    }
  }
  if (m_uSelectedTechnique >= m_apTechniques.size()) m_uSelectedTechnique = 0;
  // Starts from the loaded slot count, so slots are added but never cut: three slots and an
  // animation driving five targets give five, the last two empty. If the list cannot grow, the
  // count it does have is used for the buffers.
  unsigned int targets = m_apTargets.size();
  for (unsigned int i = 0; i < m_aEntries.size(); ++i)
    if (m_aEntries[i].m_poAnimation->GetTargetsNumber() > targets) targets = m_aEntries[i].m_poAnimation->GetTargetsNumber();
  if (!m_apTargets.resize(targets, nullptr)) targets = m_apTargets.size();
  // Longer buffers are cut and shorter ones filled with default poses, so that buffer 0 has its
  // final length before EnsureResultBuffers copies it.
  for (unsigned int i = 0; i < m_aResults.size(); ++i) m_aResults[i].resize(targets, SAnimSRT());
  if (m_aResults.empty()) {
    SampleArray first;
    if (first.resize(targets, SAnimSRT())) m_aResults.push_back(std::move(first));
  }
  if (m_uSelectedTechnique < m_apTechniques.size())
    EnsureResultBuffers(m_apTechniques[m_uSelectedTechnique]->GetMaxUsedAnimResultId() + 1);
  // A buffer that could not take its full size is dropped from use.
  for (unsigned int i = 0; i < m_aResults.size(); ++i)
    if (m_aResults[i].size() != targets) m_aResults[i].clear();
}

}  // namespace ORV
