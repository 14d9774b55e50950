/*
 * Answers the options screens from the live settings object, which is looked up anew at each call
 * because it may not exist. Without it, calls that read or edit settings run the base class's
 * version, except ApplySettings, which does nothing. Audio is handed over as a copy of its bytes
 * in both directions, so a screen's changes to its copy reach the settings only through
 * WriteAudio. Questions about the scene, the input device and key names go to other managers and
 * the platform layer.
 */
#include "gamelib/shell/adapters/CKD_OptionsServicesLink.h"

#include <cstring>

#include "gamelib/scene/CKD_BoxManager.h"
#include "gamelib/shell/input/CKD_InputDeviceSwitcher.h"
#include "gamelib/shell/saves/CVOSSettings.h"
#include "pl/gfx/input.h"
#include "pl/utf16.h"

namespace {

SKD_OptionsAudio OptionsAudioOf(const CVOSSettings::SAudioBlock& block) {
  // Both types hold kBytes raw bytes, so the copy needs no field names. The assertion stops the
  // build if one size changes alone, which would otherwise let memcpy run past an array.
  static_assert(SKD_OptionsAudio::kBytes == CVOSSettings::SAudioBlock::kBytes, "one audio layout");
  SKD_OptionsAudio audio;
  std::memcpy(audio.bytes, block.m_aBytes, SKD_OptionsAudio::kBytes);
  return audio;
}

}  // namespace

CKD_OptionsServicesLink& CKD_OptionsServicesLink::Instance() {
  static CKD_OptionsServicesLink link;
  return link;
}

SKD_OptionsAudio CKD_OptionsServicesLink::BeginAudioEdit() {
  CVOSSettings* settings = CVOSSettings::GetInstance();
  // The qualified name calls the base version directly; a plain BeginAudioEdit() would call this
  // override again without end.
  return settings ? OptionsAudioOf(settings->BeginAudioEdit()) : IKD_OptionsServices::BeginAudioEdit();
}

void CKD_OptionsServicesLink::BeginEdit() {
  if (CVOSSettings* settings = CVOSSettings::GetInstance())
    settings->BeginEdit();
  else
    IKD_OptionsServices::BeginEdit();
}

SKD_OptionsAudio CKD_OptionsServicesLink::GetAudio() {
  CVOSSettings* settings = CVOSSettings::GetInstance();
  return settings ? OptionsAudioOf(settings->GetAudioBlock()) : IKD_OptionsServices::GetAudio();
}

void CKD_OptionsServicesLink::WriteAudio(const SKD_OptionsAudio& audio) {
  CVOSSettings* settings = CVOSSettings::GetInstance();
  if (!settings) return IKD_OptionsServices::WriteAudio(audio);
  CVOSSettings::SAudioBlock block;
  std::memcpy(block.m_aBytes, audio.bytes, SKD_OptionsAudio::kBytes);
  settings->SetAudioBlock(block);
}

void CKD_OptionsServicesLink::CommitEdit() {
  if (CVOSSettings* settings = CVOSSettings::GetInstance())
    settings->CommitEdit();
  else
    IKD_OptionsServices::CommitEdit();
}

SKD_OptionsAudio CKD_OptionsServicesLink::RevertEdit() {
  CVOSSettings* settings = CVOSSettings::GetInstance();
  if (!settings) return IKD_OptionsServices::RevertEdit();
  // The restore has to come first, so that the bytes returned are the restored ones and not the
  // edit being dropped.
  settings->RevertEdit();
  return OptionsAudioOf(settings->GetAudioBlock());
}

void CKD_OptionsServicesLink::ApplySettings() {
  if (CVOSSettings* settings = CVOSSettings::GetInstance()) settings->ApplySettings();
}

void CKD_OptionsServicesLink::GetScreenOffset(int16_t* x, int16_t* y) {
  const CVOSSettings* settings = CVOSSettings::GetInstance();
  if (!settings) return IKD_OptionsServices::GetScreenOffset(x, y);
  *x = settings->GetCurrent().m_iScreenOffsetX;
  *y = settings->GetCurrent().m_iScreenOffsetY;
}

void CKD_OptionsServicesLink::SetScreenOffset(int16_t x, int16_t y) {
  CVOSSettings* settings = CVOSSettings::GetInstance();
  if (!settings) return IKD_OptionsServices::SetScreenOffset(x, y);
  // Writes into the current settings in place; marking them changed and applying them are separate
  // calls.
  settings->GetCurrent().m_iScreenOffsetX = x;
  settings->GetCurrent().m_iScreenOffsetY = y;
}

bool CKD_OptionsServicesLink::IsSettingsChanged() {
  CVOSSettings* settings = CVOSSettings::GetInstance();
  return settings ? settings->IsChanged() : IKD_OptionsServices::IsSettingsChanged();
}

void CKD_OptionsServicesLink::SetSettingsChanged() {
  if (CVOSSettings* settings = CVOSSettings::GetInstance())
    settings->SetChanged();
  else
    IKD_OptionsServices::SetSettingsChanged();
}

uint8_t CKD_OptionsServicesLink::GetLayout() {
  CVOSSettings* settings = CVOSSettings::GetInstance();
  // Controller 0 alone stands for the layout; without a settings object or that entry the base
  // class answers.
  const CVOSSettings::SControllerConfig* first = settings ? settings->GetCurrent().m_oControllers.GetConfig(0) : nullptr;
  return first ? first->m_uLayout : IKD_OptionsServices::GetLayout();
}

void CKD_OptionsServicesLink::SetLayout(uint8_t layout) {
  CVOSSettings* settings = CVOSSettings::GetInstance();
  CVOSSettings::SControllerConfig* first = settings ? settings->GetCurrent().m_oControllers.GetConfig(0) : nullptr;
  if (!first) return IKD_OptionsServices::SetLayout(layout);
  // Only two markers are stored: any value other than kLayoutCustom becomes kLayoutDefault.
  first->m_uLayout = layout == kLayoutCustom ? kLayoutCustom : kLayoutDefault;
}

bool CKD_OptionsServicesLink::IsBoxSceneLoaded() {
  return CKD_BoxManager::GetInstance().GetMode() == CKD_BoxManager::MODE_BOX;
}

int32_t CKD_OptionsServicesLink::GetInputDevice() { return CKD_InputDeviceSwitcher::GetInstance().GetDevice(); }

void CKD_OptionsServicesLink::SwapInputDevice(int32_t device) { CKD_InputDeviceSwitcher::GetInstance().SwapDevice(device); }

void CKD_OptionsServicesLink::ReloadGameScripts() { CKD_InputDeviceSwitcher::GetInstance().ReloadGameScripts(); }

bool CKD_OptionsServicesLink::GetSystemKeyName(int32_t code, char16_t* out, size_t capacity) {
  char name[256];
  if (!out || capacity == 0 || !pl::gfx::InputKeySystemName(code, name, sizeof name)) return false;
  const std::u16string wide = pl::FromUtf8(name);
  // The terminator needs a place too: a name of 5 units fits a capacity of 6 but not of 5. A name
  // that doesn't fit is refused whole and out is left untouched.
  if (wide.empty() || wide.size() >= capacity) return false;
  std::memcpy(out, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  return true;
}
