// IKD_OptionsServices: what the options screens need of the game settings
// that live above the menus: the audio bytes they edit live, the edit
// backups to commit or revert, the settings-changed flag the game flow's
// save clears, the controller layout marker, the screen offset, and whether the pit-box scene
// is behind the menus. The application installs its implementation with
// SetOptionsServices; with none installed the calls keep a small block of
// their own, which is what the screens' tests start from.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ORV {
class CInputManager;
}

// The nine audio bytes: 0 music volume, 1 effects volume, 2 and 4 further
// effect volumes (written with byte 1), 3 voice, 5 speakers, 6 race music
// on, 7 replay music on, 8 audio changed. Volumes are tenths, 0 to 10.
struct SKD_OptionsAudio {
  static constexpr int kBytes = 9;
  enum eByte { kMusic = 0, kEffects = 1, kEffects2 = 2, kVoice = 3, kEffects4 = 4, kSpeakers = 5, kRaceMusic = 6,
               kReplayMusic = 7, kChanged = 8 };
  uint8_t bytes[kBytes] = {};
};

class IKD_OptionsServices {
 public:
  static constexpr uint8_t kLayoutDefault = 0;
  static constexpr uint8_t kLayoutCustom = 255;

  virtual ~IKD_OptionsServices() = default;
  // Backs up the option block and the audio bytes, and answers the audio.
  virtual SKD_OptionsAudio BeginAudioEdit();
  // Backs up both, as BeginAudioEdit, for a tab that edits the block.
  virtual void BeginEdit();
  // The audio bytes as they stand.
  virtual SKD_OptionsAudio GetAudio() { return m_oAudio; }
  // Writes the audio bytes (the changed byte aside) and applies them.
  virtual void WriteAudio(const SKD_OptionsAudio& audio);
  // Marks what differs from the backups as changed, and applies.
  virtual void CommitEdit();
  // Puts the backups back and applies; answers the audio as restored.
  virtual SKD_OptionsAudio RevertEdit();
  virtual void ApplySettings() {}
  virtual bool IsSettingsChanged() { return m_bChanged; }
  virtual void SetSettingsChanged() { m_bChanged = true; }
  // The first controller configuration's layout marker.
  virtual uint8_t GetLayout() { return m_uLayout; }
  virtual void SetLayout(uint8_t layout) { m_uLayout = layout; }
  // The option block's screen offset X and Y (menu units), which the
  // centre-screen page edits between BeginEdit and CommitEdit.
  virtual void GetScreenOffset(int16_t* x, int16_t* y) {
    *x = m_iOffsetX;
    *y = m_iOffsetY;
  }
  virtual void SetScreenOffset(int16_t x, int16_t y) {
    m_iOffsetX = x;
    m_iOffsetY = y;
  }
  // Whether the pit-box scene is loaded behind the menus.
  virtual bool IsBoxSceneLoaded() { return false; }
  // The engine's input manager, whose "GameActionMap" the controller page
  // rebinds (null: none, the page shows and changes nothing).
  virtual ORV::CInputManager* GetInputManager() { return nullptr; }
  // The device that drives the game action map (pads 0 to 3, keyboard 4)
  // and the switch to another; the default bindings read again.
  virtual int32_t GetInputDevice() { return m_iDevice; }
  virtual void SwapInputDevice(int32_t device) { m_iDevice = device; }
  virtual void ReloadGameScripts() {}
  // The system's name of a keyboard input of the engine's key table
  // (UTF-16, at most capacity units with the terminator); false: none.
  virtual bool GetSystemKeyName(int32_t /*code*/, char16_t* /*out*/, size_t /*capacity*/) { return false; }

 private:
  SKD_OptionsAudio m_oAudio, m_oBackup;
  bool m_bChanged = false;
  bool m_bChangedBackup = false;
  uint8_t m_uLayout = kLayoutDefault;
  int32_t m_iDevice = 4;
  int16_t m_iOffsetX = 0, m_iOffsetY = 0, m_iOffsetXBackup = 0, m_iOffsetYBackup = 0;
};

// The installed services (never null: a set of its own without one).
IKD_OptionsServices& OptionsServices();
// Installs a set (null: the own set) and answers the previous one.
IKD_OptionsServices* SetOptionsServices(IKD_OptionsServices* services);
