/*
 * Both setters reach their record through the range-checked lookup, so an unknown category is
 * ignored like a locked one.
 */
#include "gamelib/shell/CKD_Mixer.h"

#include "gamelib/shell/ShellReport.h"

SKD_MixerCategory* CKD_Mixer::GetCategory(int category) {
  if (category < 0 || category >= kCategories) return nullptr;
  return &m_aCategories[category];
}

void CKD_Mixer::SetMasterVolume(int category, float value) {
  SKD_MixerCategory* c = GetCategory(category);
  if (!c || c->m_bLocked) return;
  if (value < 0.0f || value > 1.0f) Shell::Report("CKD_Mixer::SetMasterVolume", "out of range");
  c->m_fGain = value;
}

void CKD_Mixer::SetMasterVolumeRef(int category, float value) {
  SKD_MixerCategory* c = GetCategory(category);
  if (!c || c->m_bLocked) return;
  if (value < 0.0f || value > 1.0f) Shell::Report("CKD_Mixer::SetMasterVolumeRef", "out of range");
  c->m_fReference = value;
  // With gain 0.8, a reference of 0.5 brings the gain to 0.5; raising the reference later does not
  // bring it back up.
  if (c->m_fGain > value) c->m_fGain = value;
}
