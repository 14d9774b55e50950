/*
 * Keeps slot 0 of the game action map exchanged with the chosen device and remembers that device
 * so the exchange can be undone. A new choice or a script reload first swaps the old device back,
 * because a swap acts on the slots as they stand.
 */
#include "gamelib/shell/input/CKD_InputDeviceSwitcher.h"

#include "gamelib/shell/saves/CVOSSettings.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"

CKD_InputDeviceSwitcher& CKD_InputDeviceSwitcher::GetInstance() {
  static CKD_InputDeviceSwitcher instance;
  return instance;
}

bool CKD_InputDeviceSwitcher::SwapDevice(int32_t device) {
  IKD_InputActions* input = Shell::Neighbours().input;
  // With 2 remembered and 4 asked for, slot 0 is exchanged with 2 again, then with 4.
  input->SwapDevice(CVOSSettings::kGameActionMap, 0, m_iDevice);
  const bool swapped = input->SwapDevice(CVOSSettings::kGameActionMap, 0, device);
  m_iDevice = device;
  return swapped;
}

void CKD_InputDeviceSwitcher::ReloadGameScripts() {
  IKD_InputActions* input = Shell::Neighbours().input;
  input->SwapDevice(CVOSSettings::kGameActionMap, 0, m_iDevice);
  CVOSSettings* settings = CVOSSettings::GetInstance();
  for (int32_t pad = 0; pad < 4; ++pad) {
    char file[64];
    const CVOSSettings::SControllerConfig* config =
        settings ? settings->GetCurrent().m_oControllers.GetConfig(pad) : nullptr;
    CVOSSettings::GameScriptName(config ? config->m_uScriptDigit : 0, file, sizeof file);
    input->ReloadActionMap(file, CVOSSettings::kGameActionMap, pad);
  }
  input->ReloadActionMap(CVOSSettings::kKeyboardScript, CVOSSettings::kGameActionMap, kKeyboard);
  input->SwapDevice(CVOSSettings::kGameActionMap, 0, m_iDevice);
}

void CKD_InputDeviceSwitcher::Serialize(uint16_t) {
  SerializeGInt32(&m_iDevice);
  if (!IsWriting()) return;
  // A pad that is not connected now cannot drive the game: the pads count
  // from 0 while they answer connected.
  IKD_InputActions* input = Shell::Neighbours().input;
  int32_t connected = 0;
  while (connected < 4 && input->IsDeviceConnected(connected)) ++connected;
  // With pads 0 and 2 connected the count stops at 1, so a device of 2 becomes the keyboard; 4 is
  // never below the count and stays the keyboard.
  if (m_iDevice < 0 || m_iDevice >= connected) m_iDevice = kKeyboard;
}
