// CKD_OptionsServicesLink: the game's answers to what the options screens
// ask (IKD_OptionsServices): the live settings object's audio bytes and
// edit backups, its changed flag, controller layout marker and screen
// offset, whether the pit box is the scene behind the menus, the engine's
// input manager with the device switcher, and the system's names of keys.
// Without a settings object the calls answer from the services' own block.
#pragma once

#include "gamelib/menus/options/IKD_OptionsServices.h"

class CKD_OptionsServicesLink : public IKD_OptionsServices {
 public:
  static CKD_OptionsServicesLink& Instance();

  SKD_OptionsAudio BeginAudioEdit() override;
  void BeginEdit() override;
  SKD_OptionsAudio GetAudio() override;
  void WriteAudio(const SKD_OptionsAudio& audio) override;
  void CommitEdit() override;
  SKD_OptionsAudio RevertEdit() override;
  void ApplySettings() override;
  bool IsSettingsChanged() override;
  void SetSettingsChanged() override;
  uint8_t GetLayout() override;
  void SetLayout(uint8_t layout) override;
  void GetScreenOffset(int16_t* x, int16_t* y) override;
  void SetScreenOffset(int16_t x, int16_t y) override;
  bool IsBoxSceneLoaded() override;
  ORV::CInputManager* GetInputManager() override { return m_poInput; }
  int32_t GetInputDevice() override;
  void SwapInputDevice(int32_t device) override;
  void ReloadGameScripts() override;
  bool GetSystemKeyName(int32_t code, char16_t* out, size_t capacity) override;

  // The engine's input manager (null: none).
  void SetInputManager(ORV::CInputManager* input) { m_poInput = input; }

 private:
  ORV::CInputManager* m_poInput = nullptr;
};
