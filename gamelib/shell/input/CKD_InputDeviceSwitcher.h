// CKD_InputDeviceSwitcher: which device drives the game action map (pads 0
// to 3, the keyboard 4). Swapping asks the input manager to exchange the
// remembered device back out of map index 0 and the new one in. It is part
// of the settings save; a pad device read back that is not connected now
// becomes the keyboard.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SaveObj.h"

class CKD_InputDeviceSwitcher : public CKD_SaveObj {
 public:
  static constexpr int32_t kKeyboard = 4;

  static CKD_InputDeviceSwitcher& GetInstance();

  // The second swap's answer.
  bool SwapDevice(int32_t device);
  int32_t GetDevice() const { return m_iDevice; }
  // Re-reads the game scripts of the four pads (each with its script digit
  // in the settings) and of the keyboard with the device swapped back.
  void ReloadGameScripts();

  void Serialize(uint16_t id) override;

 private:
  int32_t m_iDevice = 0;
};
