/*
 * Keeps a counted list of tracks, each paired with the index of the pose it drives, and applies
 * them at a time t to an array of poses, either writing the samples straight in or mixing them
 * with what is there. The list holds one reference per entry, taken on adding, copying or loading
 * and given back by ReleaseEntries or a removal. The target count and the time span are cached
 * from the entries, so code that changes the list must also bring them up to date. Save and Load
 * carry the list and the cached values through an archive.
 */
#include "engine/anim/Animation.h"

#include <cstring>

#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"
#include "orv/GMathInline.h"
#include "orv/GMathLib.h"

namespace ORV {

namespace {

// A pose blended with the very same rotation keeps it, exactly.
bool AnimationSameRotation(const GQuaternion& a, const GQuaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

CAnimation::CAnimation() : m_uTargetsNumber(0), m_uFlags(0), m_fStartTime(0.0f), m_fEndTime(0.0f) {}

CAnimation::CAnimation(unsigned int capacity) : CAnimation() { m_aEntries.reserve(capacity); }

CAnimation::~CAnimation() { ReleaseEntries(); }

// Leaves the target count and time span as they were; a caller that keeps the object in use resets
// or overwrites them afterwards.
void CAnimation::ReleaseEntries() {
  for (unsigned int i = 0; i < m_aEntries.size(); ++i)
    if (m_aEntries[i].m_poTrack) m_aEntries[i].m_poTrack->Release();
  m_aEntries.clear();
}

uint64_t CAnimation::SetName(const TString<char>& name) { return m_oId.SetName(name); }

// Returns the new entry's index. A null track or a failed push returns the unchanged list size,
// which is not a valid index, so callers can tell failure by comparing.
unsigned int CAnimation::AddAnimTrack(IAnimTrack* track, unsigned int targetIndex) {
  if (!track) return m_aEntries.size();
  if (!m_aEntries.push_back(SAnimTrackEntry{track, targetIndex})) return m_aEntries.size();
  // Taken only after the push has succeeded, so a failed push leaves the track's count untouched.
  track->AddRef();
  // The first track sets the span outright; widening from the initial 0 would pin the start of a 2
  // to 5 track at 0.
  if (m_aEntries.size() == 1) {
    m_fStartTime = track->GetStartTime();
    m_fEndTime = track->GetEndTime();
  } else {
    if (track->GetStartTime() < m_fStartTime) m_fStartTime = track->GetStartTime();
    if (track->GetEndTime() > m_fEndTime) m_fEndTime = track->GetEndTime();
  }
  if (targetIndex + 1 > m_uTargetsNumber) m_uTargetsNumber = targetIndex + 1;
  return m_aEntries.size() - 1;
}

void CAnimation::RemoveAnimTrackByIndex(unsigned int i) {
  if (i >= m_aEntries.size()) return;
  // The pointer is saved before erase drops the entry, and released once the list no longer refers
  // to it.
  IAnimTrack* track = m_aEntries[i].m_poTrack;
  m_aEntries.erase(m_aEntries.begin() + i);
  if (track) track->Release();
  // The removed track may have held the highest target or an end of the span, so both are worked
  // out again from what is left.
  Synchronize();
}

bool CAnimation::RemoveAnimTrack(const IAnimTrack* track) {
  const int index = GetAnimTrackIndex(track);
  if (index < 0) return false;
  RemoveAnimTrackByIndex(static_cast<unsigned int>(index));
  return true;
}

bool CAnimation::RemoveAnimTrackByTargetIndex(unsigned int target) {
  IAnimTrack* track = FindAnimTrackByTargetIndex(target);
  return track && RemoveAnimTrack(track);
}

void CAnimation::RemoveAllAnimTracks() {
  ReleaseEntries();
  m_aEntries.MinimizeCapacity();
  Synchronize();
}

int CAnimation::GetAnimTrackIndex(const IAnimTrack* track) const {
  for (unsigned int i = 0; i < m_aEntries.size(); ++i)
    if (m_aEntries[i].m_poTrack == track) return static_cast<int>(i);
  return -1;
}

IAnimTrack* CAnimation::FindAnimTrackByTargetIndex(unsigned int target) const {
  // Relies on m_uTargetsNumber being above every entry's index; a count that is too low would hide
  // existing tracks.
  if (target >= m_uTargetsNumber) return nullptr;
  for (unsigned int i = 0; i < m_aEntries.size(); ++i)
    if (m_aEntries[i].m_uTargetIndex == target) return m_aEntries[i].m_poTrack;
  return nullptr;
}

// Rebuilds the cached values from the entries alone. Tracks spanning 2 to 5 and 3 to 7 on targets
// 0 and 4 give a span of 2 to 7 and a count of 5, the highest index plus one. An empty list gives
// zeros.
void CAnimation::Synchronize() {
  m_uTargetsNumber = 0;
  m_fStartTime = m_fEndTime = 0.0f;
  for (unsigned int i = 0; i < m_aEntries.size(); ++i) {
    const SAnimTrackEntry& e = m_aEntries[i];
    const float start = e.m_poTrack ? e.m_poTrack->GetStartTime() : 0.0f;
    const float end = e.m_poTrack ? e.m_poTrack->GetEndTime() : 0.0f;
    if (i == 0) {
      m_uTargetsNumber = e.m_uTargetIndex + 1;
      m_fStartTime = start;
      m_fEndTime = end;
      continue;
    }
    if (e.m_uTargetIndex + 1 > m_uTargetsNumber) m_uTargetsNumber = e.m_uTargetIndex + 1;
    if (start < m_fStartTime) m_fStartTime = start;
    if (end > m_fEndTime) m_fEndTime = end;
  }
}

void CAnimation::ConvertToDeltaAnimation(float t) {
  // The flag makes a second call do nothing, so the tracks are not converted twice through this
  // animation.
  if (IsDeltaAnimation()) return;
  for (unsigned int i = 0; i < m_aEntries.size(); ++i)
    if (m_aEntries[i].m_poTrack) m_aEntries[i].m_poTrack->ConvertToDeltaAnimTrack(t);
  m_uFlags |= FLAG_DELTA;
}

void CAnimation::UpdateOverwrite(CGrowableArray<SAnimSRT>& poses, float t) const {
  for (unsigned int i = 0; i < m_aEntries.size(); ++i) {
    const SAnimTrackEntry& e = m_aEntries[i];
    // Targets past the end of the array are skipped, so a pose array shorter than the target count
    // is accepted.
    if (e.m_uTargetIndex < poses.size()) e.m_poTrack->Evaluate(poses[e.m_uTargetIndex], t);
  }
}

// The scratch pose is overwritten for each track, so its contents mean nothing to the caller
// afterwards. In delta mode the weight is not used: samples are applied in full.
void CAnimation::UpdateBlend(CGrowableArray<SAnimSRT>& poses, float t, float weight, SAnimSRT& scratch) const {
  const bool delta = IsDeltaAnimation();
  // Blending by nothing leaves every pose as it is: the tracks need not be
  // evaluated at all.
  if (!delta && weight == 0.0f) return;
  for (unsigned int i = 0; i < m_aEntries.size(); ++i) {
    const SAnimTrackEntry& e = m_aEntries[i];
    if (e.m_uTargetIndex >= poses.size()) continue;
    e.m_poTrack->Evaluate(scratch, t);
    SAnimSRT& pose = poses[e.m_uTargetIndex];
    if (delta) {
      // The sample applied after the pose (inline forms: this runs for
      // every track of every overlay on every pose).
      pose.m_qRotation = GMathQuaternionHamilton(scratch.m_qRotation, pose.m_qRotation);
      // The old translation is turned by the sample's rotation before the sample's own translation
      // is added; swapping the two steps would turn the added offset as well.
      pose.m_vTranslation = GMathVec3RotateInline(pose.m_vTranslation, scratch.m_qRotation);
      pose.m_vTranslation += scratch.m_vTranslation;
      pose.m_vScale = GVector3(pose.m_vScale.x * scratch.m_vScale.x, pose.m_vScale.y * scratch.m_vScale.y,
                               pose.m_vScale.z * scratch.m_vScale.z);
    } else {
      if (!AnimationSameRotation(pose.m_qRotation, scratch.m_qRotation))
        GMathQuaternionSlerp(pose.m_qRotation, pose.m_qRotation, scratch.m_qRotation, weight);
      // Linear mix: x going from 2 towards 6 at weight 0.25 gives 2 + 4 * 0.25 = 3. Weight 1
      // reaches the sample.
      pose.m_vTranslation = pose.m_vTranslation + (scratch.m_vTranslation - pose.m_vTranslation) * weight;
      pose.m_vScale = pose.m_vScale + (scratch.m_vScale - pose.m_vScale) * weight;
    }
  }
}

void CAnimation::Copy(CAnimation& destination, CWorld*) const { Instance(destination); }

// The destination shares the same track objects and adds its own references; the tracks are not
// cloned.
void CAnimation::Instance(CAnimation& destination) const {
  // Without this check, copying onto itself would release and empty the list about to be read.
  if (&destination == this) return;
  destination.ReleaseEntries();
  for (unsigned int i = 0; i < m_aEntries.size(); ++i)
    if (destination.m_aEntries.push_back(m_aEntries[i]) && m_aEntries[i].m_poTrack) m_aEntries[i].m_poTrack->AddRef();
  destination.m_oId = m_oId;
  // Copied rather than recomputed, because a loaded count may be larger than the entries need.
  destination.m_uTargetsNumber = m_uTargetsNumber;
  destination.m_uFlags = m_uFlags;
  destination.m_fStartTime = m_fStartTime;
  destination.m_fEndTime = m_fEndTime;
}

SerializeResult CAnimation::Save(ArchiveStream& stream) const {
  Archive* archive = stream.GetOwner();
  archive->SaveBaseInterface(static_cast<const Object*>(this), ClassId::Object);
  // The order and widths written here are what Load reads back, so the two must change together.
  stream << m_oId << static_cast<uint32_t>(m_aEntries.size());
  for (unsigned int i = 0; i < m_aEntries.size() && stream.CanContinue(); ++i) {
    archive->SaveObject(m_aEntries[i].m_poTrack, ClassId::IAnimTrack);
    stream << m_aEntries[i].m_uTargetIndex;
  }
  stream << m_uTargetsNumber << m_uFlags << m_fStartTime << m_fEndTime;
  return SerializeResult{ClassId::CAnimation, 0, nullptr};
}

// Entries without a track or with a target index beyond kMaxTargetIndex
// are refused, and the targets number is raised to cover every entry, so
// a loaded animation never writes outside the pose arrays sized from it.
SerializeResult CAnimation::Load(ArchiveStream& stream, unsigned int) {
  Archive* archive = stream.GetOwner();
  archive->LoadInterface(static_cast<Object*>(this), ClassId::Object, Archive::eINTERFACE_BASE);
  ReleaseEntries();
  stream >> m_oId;
  ArchiveDetail::ReadCounted(stream, m_aEntries, 3 + 4, [&stream, archive](SAnimTrackEntry& entry) {
    entry.m_poTrack = nullptr;
    entry.m_uTargetIndex = 0;
    archive->LoadObject(entry.m_poTrack, ClassId::IAnimTrack);
    stream >> entry.m_uTargetIndex;
    // An error on the stream makes ReadCounted fail, so one bad entry discards the whole list.
    if (stream.CanContinue() && (!entry.m_poTrack || entry.m_uTargetIndex > kMaxTargetIndex))
      stream.SetError(eARCHIVE_BAD_RECORD);
  });
  // ReadCounted empties the list on failure; what stayed gains its reference.
  for (unsigned int i = 0; i < m_aEntries.size(); ++i) m_aEntries[i].m_poTrack->AddRef();
  uint32_t targets = 0;
  stream >> targets >> m_uFlags >> m_fStartTime >> m_fEndTime;
  m_uTargetsNumber = 0;
  for (unsigned int i = 0; i < m_aEntries.size(); ++i)
    if (m_aEntries[i].m_uTargetIndex + 1 > m_uTargetsNumber) m_uTargetsNumber = m_aEntries[i].m_uTargetIndex + 1;
  // The stored count can only raise the computed one, up to the limit. With a highest index of 4
  // the entries need 5: a stored 8 is taken, a stored 3 is ignored.
  if (targets > m_uTargetsNumber && targets <= kMaxTargetIndex + 1) m_uTargetsNumber = targets;
  return SerializeResult{ClassId::CAnimation, 0, nullptr};
}

}  // namespace ORV
