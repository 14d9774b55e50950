/*
 * Blends body boxes over an animation's normalised time and manages its key data. A load first
 * looks for an entry of the same base name in the resource list and turns to the archive only when
 * that gives none. The loaded flag follows the tracks: Unload clears both, and the destructor
 * relies on it after freeing the box keys.
 */
#include "gamelib/vehicles/rider/CKD_SkelAnimation.h"

#include <cstring>

#include "engine/anim/AnimTrack.h"
#include "gamelib/vehicles/rider/IKD_RiderResources.h"
#include "orv/Hash.h"
#include "orv/Memory.h"

namespace ORV {

void SKD_BodyBoxKeys::Evaluate(float t, GVector3& min, GVector3& max) const {
  if (!(t >= 0.0f)) t = 0.0f;  // NaN too
  if (t > 1.0f) t = 1.0f;
  // Picks the key at or after t, at least 1 so that k - 1 stays valid. For t = 0.5, k starts at 2,
  // rises to 3 because 0.5 > 0.4, and w is 0.5: halfway between keys 2 and 3.
  int k = static_cast<int>(5.0f * t);
  if (t > 0.2f * static_cast<float>(k)) ++k;
  if (k < 1) k = 1;
  if (k > 5) k = 5;
  const float w = (t - 0.2f * static_cast<float>(k - 1)) / 0.2f;
  const SKD_BodyBoxKey& a = m_aKeys[k - 1];
  const SKD_BodyBoxKey& b = m_aKeys[k];
  min = a.m_vMin + (b.m_vMin - a.m_vMin) * w;
  max = a.m_vMax + (b.m_vMax - a.m_vMax) * w;
}

CKD_SkelAnimation::CKD_SkelAnimation(unsigned int targets) : CAnimation(targets) {}

CKD_SkelAnimation::~CKD_SkelAnimation() {
  if (m_pBoxKeys) GMemDelete(gmem, m_pBoxKeys);
  m_pBoxKeys = nullptr;
  Unload();
}

void CKD_SkelAnimation::Unload() {
  m_bLoaded = false;
  RemoveAllAnimTracks();
}

void CKD_SkelAnimation::SkipFirstKeyFrame() {
  if (!m_bSkipFirstKeyFrame) return;
  for (unsigned i = 0; i < GetAnimTracksNumber(); ++i) {
    IAnimTrack* track = GetAnimTrackByIndex(i);
    if (track && track->IsKeyFramed()) static_cast<IAnimTrackKeyFramed*>(track)->RemoveKeyFrame(0);
  }
  Synchronize();
  m_bSkipFirstKeyFrame = false;
}

bool CKD_SkelAnimation::LoadAnimationBin(const char* path, IKD_RiderResources* resources) {
  if (!path || !resources) return false;
  // The base name: after the last separator, without its extension.
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  const char* dot = std::strrchr(base, '.');
  const size_t stemLength = dot ? static_cast<size_t>(dot - base) : std::strlen(base);
  char stem[256];
  if (stemLength >= sizeof stem) return false;
  std::memcpy(stem, base, stemLength);
  stem[stemLength] = 0;

  if (CAnimation* shared = resources->FindAnimation(Hash64(stem))) {
    // When the list returns this very animation there is nothing to instance from, so the archive
    // is read instead.
    if (shared != this) {
      shared->Instance(*this);
      m_bLoaded = true;
      m_fLoadedStartTime = GetStartTime();
      return true;
    }
  }
  const char* pathDot = std::strrchr(path, '.');
  // A dot in a folder name is no extension: "a.b/run" must become "a.b/run.bin", not "a.bin".
  if (pathDot && (std::strchr(pathDot, '/') || std::strchr(pathDot, '\\'))) pathDot = nullptr;
  const size_t pathStem = pathDot ? static_cast<size_t>(pathDot - path) : std::strlen(path);
  char bin[512];
  if (pathStem + 5 > sizeof bin) return false;
  std::memcpy(bin, path, pathStem);
  std::memcpy(bin + pathStem, ".bin", 5);
  bool copied = false;
  if (!resources->LoadAnimationArchive(bin, *this, copied)) return false;
  // Success without a copy leaves the loaded flag as it was, so a true result alone does not mean
  // the tracks are here.
  if (copied) m_bLoaded = true;
  m_fLoadedStartTime = GetStartTime();
  return true;
}

}  // namespace ORV
