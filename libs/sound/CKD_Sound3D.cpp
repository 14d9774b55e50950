/*
 * Sets up the 3-D voice and passes distance limits to it. The voice pointer is cached at
 * construction; while it is null, the inline position and velocity setters fall back to the
 * functions here, which only keep the values for GetPos and GetVel.
 */
#include "libs/sound/CKD_Sound3D.h"

#include "engine/runtime/XSound3D.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/SoundReport.h"

CKD_Sound3D::CKD_Sound3D() : CKD_Sound(KD_SOUNDOBJ_SOUND3D, ORV::CXSound3D::kClassId) {
  // The class id is checked before the downcast, so a voice of another class leaves the cached
  // pointer null.
  if (m_poVoice && m_poVoice->GetClassId() == ORV::CXSound3D::kClassId)
    m_poVoice3D = static_cast<ORV::CXSound3D*>(m_poVoice);
}

bool CKD_Sound3D::ReportNot3D(const char* where) {
  SoundLib::Report(where, "Not a CKD_Sound3D");
  return false;
}

void CKD_Sound3D::SetPosWithoutVoice(float x, float y, float z) {
  if (CKD_AudioManager::IsNoAudio() || !Is3D("CKD_Sound3D::SetPos")) return;
  m_afPosition[0] = x;
  m_afPosition[1] = y;
  m_afPosition[2] = z;
}

void CKD_Sound3D::SetVelWithoutVoice(float x, float y, float z) {
  // Counted last, so refused calls do not advance the counter: calls 1 to 3 raise it to 3, call 4
  // resets it and stores the velocity.
  if (CKD_AudioManager::IsNoAudio() || !Is3D("CKD_Sound3D::SetVel") || !CountVelocityCall()) return;
  m_afVelocity[0] = x;
  m_afVelocity[1] = y;
  m_afVelocity[2] = z;
}

void CKD_Sound3D::SetMaxDist(float distance) {
  if (CKD_AudioManager::IsNoAudio() || !Is3D("CKD_Sound3D::SetMaxDist")) return;
  // A zero distance is reported and still sent.
  if (distance == 0.0f) SoundLib::Report("CKD_Sound3D::SetMaxDist", "zero dist");
  if (ORV::CXSound3D* voice = Voice3D()) voice->SetMaxDistance(distance);
}

void CKD_Sound3D::SetMinDist(float distance) {
  if (CKD_AudioManager::IsNoAudio() || !Is3D("CKD_Sound3D::SetMinDist")) return;
  if (distance == 0.0f) SoundLib::Report("CKD_Sound3D::SetMinDist", "zero dist");
  if (ORV::CXSound3D* voice = Voice3D()) voice->SetMinDistance(distance);
}

float CKD_Sound3D::GetMaxDist() const {
  ORV::CXSound3D* voice = Voice3D();
  return voice ? voice->GetMaxDistance() : 0.0f;
}

float CKD_Sound3D::GetMinDist() const {
  ORV::CXSound3D* voice = Voice3D();
  return voice ? voice->GetMinDistance() : 0.0f;
}
