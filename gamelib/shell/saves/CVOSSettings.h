// CVOSSettings: the player's game options while the game runs. It keeps a
// block of option values the menus edit (current) and the block last
// pushed into the game (applied), the five controller configurations with
// their custom bindings (pads 0 to 3, keyboard 4), the audio volumes in
// tenths and the speaker setting, the language, and the graphics switches
// the launcher's settings dialog chose. It is a save object so that the
// settings flows store it in the settings save, and it pushes its values
// into the running game: mixer volumes, speakers, language folder and
// texts, action-map scripts, rumble. The game model owns the one instance.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gamelib/files/saves/SaveObj.h"
#include "libs/genericlib/IObject.h"

class CVOSSettings : public CKD_SaveObj, public IObject {
 public:
  static constexpr const char* kGameActionMap = "GameActionMap";
  static constexpr const char* kMenuActionMap = "PLYX_MENU_SCRIPT";
  static constexpr const char* kOrbitActionMap = "OrbitScript";
  static constexpr const char* kMenuScript = "Data\\JoyMenuScript.tml";
  static constexpr const char* kKeyboardScript = "Data\\JoyKeyboardScript.tml";
  static constexpr const char* kOrbitScript = "Data\\OrbitScript.tml";
  static constexpr const char* kLanguageFile = "Data\\loc_e.dat";
  static constexpr int kVolumes = 5;
  static constexpr int kGraphicsSwitches = 8;

  // One controller's configuration. The binding buffer is the input
  // manager's private data of the controller's game action map.
  struct SControllerConfig : CKD_SaveObj {
    static constexpr uint32_t kBindingBytes = 65536;

    SControllerConfig() = default;
    ~SControllerConfig() override;
    SControllerConfig(const SControllerConfig&) = delete;
    // Copies every field but the binding buffer, which stays with its owner.
    SControllerConfig& operator=(const SControllerConfig& other);
    bool SameFields(const SControllerConfig& other) const;

    void Serialize(uint16_t id) override;

    // The controller layout of the first configuration: kLayoutDefault or
    // kLayoutCustom (rebound by the player). It has a byte of its own so
    // that a custom layout never changes which script the digit names.
    static constexpr uint8_t kLayoutDefault = 0;
    static constexpr uint8_t kLayoutCustom = 255;

    uint8_t m_uScriptDigit = 0;
    uint8_t m_uLayout = kLayoutDefault;
    bool m_bRumbleOff = false;
    uint32_t m_uFlags = 0;
    const char* m_szActionMap = nullptr;
    int32_t m_iActionMapIndex = -1;
    uint8_t* m_pBindingData = nullptr;
    uint32_t m_uBindingSize = 0;
  };

  struct SControllerConfigContainer : CKD_SaveObj {
    static constexpr int kConfigs = 5;
    // Null for an index above 4.
    SControllerConfig* GetConfig(uint8_t index);
    const SControllerConfig* GetConfig(uint8_t index) const;
    void Serialize(uint16_t id) override;

    SControllerConfig m_aConfigs[kConfigs];
  };

  struct SGameSettings {
    SGameSettings() = default;
    SGameSettings(const SGameSettings& other) { *this = other; }
    SGameSettings& operator=(const SGameSettings& other);
    // Every field, the controller configurations and the changed flag included.
    bool operator==(const SGameSettings& other) const;

    uint8_t m_uOption1 = 1;
    uint8_t m_uLanguage = 0;  // 0 English, 1 Italian, 2 French, 3 German, 4 Spanish
    uint8_t m_uLanguageRead = 0;
    uint8_t m_uOption4 = 0;
    uint8_t m_uOption5 = 0;
    uint8_t m_uOption6 = 0;
    // Where the picture is moved on the display, in menu units (the
    // centre-screen page sets them).
    int16_t m_iScreenOffsetX = 0;
    int16_t m_iScreenOffsetY = 0;
    SControllerConfigContainer m_oControllers;
    bool m_abOptions10[5] = {true, false, false, false, false};
    int16_t m_iOption15 = 7;
    int16_t m_iOption16 = 0;
    bool m_bOption17 = true;
    bool m_bChanged = false;
  };

  // Graphics switches, in the settings record's order, then the wet-effects
  // detail switch.
  enum EGraphics { eFog, eDepthOfField, eWetEffects, eBloom, eDynamicShadows, eParticles, eMotionBlur, eWetDetail };

  CVOSSettings();
  ~CVOSSettings() override;

  // The live instance, null when none.
  static CVOSSettings* GetInstance();

  // The first application: scripts, language, settings, the first album.
  void InitDevices();
  void ApplySettings();
  // Applies, then makes the applied block a copy of the current one.
  void Commit();
  void SetCurrent(const SGameSettings& block);
  void SetLanguage(int32_t language);
  void ApplyLanguage();
  // Bit 0 the menu scripts, bit 1 the game scripts, of pads 0 to 3.
  void LoadControllerScripts(uint32_t flags);
  void SetRumble(uint8_t configuration);
  // The first word of an action of an action map; 0 when there is none.
  static int32_t GetInputActionValue(int32_t mapId, uint64_t actionHash);

  void Serialize(uint16_t id) override;

  // The nine bytes the audio options edit: music volume, effects volume,
  // two further effect volumes (bytes 2 and 4, byte 3 the voice), the
  // speakers, race music on, replay music on, and the audio-changed flag.
  struct SAudioBlock {
    static constexpr int kBytes = 9;
    uint8_t m_aBytes[kBytes] = {};
  };

  // The options screens edit the live values and keep backups to revert
  // to. BeginEdit and BeginAudioEdit both back up the option block and the
  // audio block; CommitEdit marks what differs from the backups as changed
  // and applies; RevertEdit puts the backups back and applies.
  SGameSettings& BeginEdit();
  SAudioBlock BeginAudioEdit();
  void CommitEdit();
  void RevertEdit();
  SAudioBlock GetAudioBlock() const;
  // Takes every byte but the audio-changed flag, then applies.
  void SetAudioBlock(const SAudioBlock& block);
  // The settings-changed flag the game flow's save clears.
  bool IsChanged() const { return m_oCurrent.m_bChanged; }
  void SetChanged() { m_oCurrent.m_bChanged = true; }

  // "Data\JoyGameScript#.tml" with '#' the character '1' + digit. A digit
  // outside 0 to 8 names no script file of the game and reads script 1.
  static void GameScriptName(uint8_t digit, char* out, size_t capacity);
  // The record of loc_e.dat that holds a language.
  static int LanguageRecord(uint8_t language);

  SGameSettings& GetCurrent() { return m_oCurrent; }
  const SGameSettings& GetCurrent() const { return m_oCurrent; }
  const SGameSettings& GetApplied() const { return m_oApplied; }
  uint8_t GetVolume(int index) const { return index >= 0 && index < kVolumes ? m_aVolumes[index] : 0; }
  void SetVolume(int index, uint8_t tenths);
  uint8_t GetSpeakerConfiguration() const { return m_uSpeakers; }
  bool GetGraphicsSwitch(int index) const { return index >= 0 && index < kGraphicsSwitches && m_abGraphics[index]; }
  int32_t GetMultiSampleLevel() const { return m_iMultiSampleLevel; }
  bool HasLanguageChanged() const { return m_bLanguageChanged; }
  bool HaveExtrasChanged() const { return m_bExtrasChanged; }

 private:
  struct SExtras {
    uint8_t m_aVolumes[kVolumes];
    uint8_t m_uSpeakers;
    bool m_abFlags[2];
    bool m_bExtrasChanged;
  };

  void ReadGraphicsSwitches();
  void ReadLanguageFile();
  static void ApplyVolume(class CKD_Mixer* mixer, const int* categories, int count, float value);

  SGameSettings m_oCurrent;
  uint8_t m_aVolumes[kVolumes] = {};
  uint8_t m_uSpeakers = 0;
  bool m_abFlags[2] = {};
  bool m_bExtrasChanged = false;
  bool m_abGraphics[kGraphicsSwitches] = {};
  int32_t m_iMultiSampleLevel = 0;
  SGameSettings m_oApplied;
  SExtras m_oAppliedExtras = {};
  bool m_bLanguageChanged = false;
  SGameSettings m_oEditBackup;
  SAudioBlock m_oAudioBackup;
};
