/*
 * Moves option values between the live block, the edit backups, the save data and the running
 * game. The menus change m_oCurrent and the volumes; ApplySettings pushes them to the mixer, the
 * language code and the pad motors; Commit also copies them to the applied block and clears the
 * changed flags. BeginEdit or BeginAudioEdit must come before CommitEdit or RevertEdit, since both
 * work from the backups taken there. One Serialize method serves saving and loading, with
 * IsWriting() true while stored values are being put into the object. The controller scripts have
 * to be loaded before bindings can be saved or restored, because that step gives each
 * configuration its action map.
 */
#include "gamelib/shell/saves/CVOSSettings.h"

#include <cstdio>
#include <cstring>

#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/files/StructScript.h"
#include "gamelib/shell/input/CKD_InputDeviceSwitcher.h"
#include "libs/sound/CKD_Mixer.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/genericlib/EngineDelete.h"

namespace {

// Set by the constructor and cleared by the destructor; it does not own the object. A second
// instance would take the place of the first.
CVOSSettings* g_poSettings = nullptr;

// One record of the language file.
struct SLanguageRecord {
  // szDir is the one field used below. The other two are described as well so that each read takes
  // in a whole record.
  char szDir[64];
  int32_t dwLangCode;
  int32_t iKmUnit;
};

const SStructField kLanguageFields[] = {
    MakeStructField("szDir", SFT_TEXT, offsetof(SLanguageRecord, szDir)),
    MakeStructField("dwLangCode", SFT_INT, offsetof(SLanguageRecord, dwLangCode)),
    MakeStructField("iKmUnit", SFT_INT, offsetof(SLanguageRecord, iKmUnit)),
};
// The 3 is the number of entries in kLanguageFields and has to change with them.
const SStructDesc kLanguageDesc = {sizeof(SLanguageRecord), 3, kLanguageFields};

// The 0.001 keeps a reference just under a tenth from being cut down by the cast: 0.6999 becomes
// 7.009 and gives 7, where 6.999 would give 6. A missing category counts as silent.
uint8_t TenthsOf(CKD_Mixer* mixer, int category) {
  const MixerCategory* c = mixer->GetCategory(category);
  return c ? static_cast<uint8_t>((c->m_fReference + 0.001f) * 10.0f) : 0;
}

// Both tests are needed: IsLoading() being false does not by itself show that a pass is running.
bool IsSavingPass() { return CKD_SavePass::Current() && !CKD_SaveBinObj::IsLoading(); }

}  // namespace

// ---------------------------------------------------------------- controller configurations

CVOSSettings::SControllerConfig::~SControllerConfig() {
  if (m_pBindingData) EngineDeleteArray(m_pBindingData);
}

// m_pBindingData is left alone because the destructor frees it: a copied pointer would be freed
// twice. The copied m_uBindingSize therefore describes the source's bindings, not the contents of
// this object's buffer.
CVOSSettings::SControllerConfig& CVOSSettings::SControllerConfig::operator=(const SControllerConfig& o) {
  m_uScriptDigit = o.m_uScriptDigit;
  m_uLayout = o.m_uLayout;
  m_bRumbleOff = o.m_bRumbleOff;
  m_uFlags = o.m_uFlags;
  m_szActionMap = o.m_szActionMap;
  m_iActionMapIndex = o.m_iActionMapIndex;
  m_uBindingSize = o.m_uBindingSize;
  return *this;
}

// The action map names are compared by address, which works because LoadControllerScripts gives
// them all the same constant. The binding bytes take no part.
bool CVOSSettings::SControllerConfig::SameFields(const SControllerConfig& o) const {
  return m_uScriptDigit == o.m_uScriptDigit && m_uLayout == o.m_uLayout && m_bRumbleOff == o.m_bRumbleOff && m_uFlags == o.m_uFlags &&
         m_szActionMap == o.m_szActionMap && m_iActionMapIndex == o.m_iActionMapIndex &&
         m_uBindingSize == o.m_uBindingSize;
}

void CVOSSettings::SControllerConfig::Serialize(uint16_t) {
  IKD_InputActions* input = Shell::Neighbours().input;
  const bool withBuffer = HasBuffer();
  // Allocated on the first pass that has a buffer, then kept for later passes until the
  // destructor.
  if (withBuffer && !m_pBindingData) {
    m_pBindingData = GenericLib::EngineNewArray<uint8_t>(kBindingBytes);
    if (!m_pBindingData) FailPass();
  }
  if (IsSavingPass() && HasBuffer()) {
    // Bindings the input manager cannot give (a map not loaded) are saved
    // empty; the rest of the settings still go into the save.
    uint32_t size = 0;
    // The order of the tests matters: the size is fetched and checked against the buffer before
    // GetPrivateData may copy into it. A failure at any step ends with size 0.
    if (!m_szActionMap || !input->GetPrivateDataSize(m_szActionMap, m_iActionMapIndex, &size) || size > kBindingBytes ||
        !input->GetPrivateData(m_szActionMap, m_iActionMapIndex, m_pBindingData, size)) {
      Shell::Report("SControllerConfig::Serialize", "no bindings of map %d to save", m_iActionMapIndex);
      size = 0;
    }
    m_uBindingSize = size;
  }
  SerializeGUInt32(&m_uBindingSize);
  // The stored size goes back to the input manager with the buffer: one
  // larger than the buffer is a damaged save.
  if (IsWriting() && m_uBindingSize > kBindingBytes) {
    // The method carries on after FailPass, so the size is zeroed to keep SetPrivateData below
    // from being given more bytes than the buffer holds.
    m_uBindingSize = 0;
    FailPass();
  }
  // The full 65536 bytes go through whatever m_uBindingSize says, so the fields that follow keep
  // the same place in every save.
  SerializeBytes(m_pBindingData, kBindingBytes);
  SerializeGUInt8(&m_uScriptDigit);
  SerializeGUInt8(&m_uLayout);
  // Only the two layouts exist; anything else read back is the default.
  if (IsWriting() && m_uLayout != kLayoutCustom) m_uLayout = kLayoutDefault;
  SerializeGBool(&m_bRumbleOff);
  uint8_t flags[4];
  // Stored as four bytes, lowest first, so the save does not depend on the machine's byte order:
  // 0x300 becomes 0, 3, 0, 0.
  for (int i = 0; i < 4; ++i) flags[i] = static_cast<uint8_t>(m_uFlags >> (8 * i));
  for (uint8_t& b : flags) SerializeGUInt8(&b);
  if (IsWriting()) {
    // The cast on the top byte keeps a value of 0x80 or more from being shifted into the sign bit
    // of an int.
    m_uFlags = flags[0] | flags[1] << 8 | flags[2] << 16 | static_cast<uint32_t>(flags[3]) << 24;
    if (m_szActionMap && !input->SetPrivateData(m_szActionMap, m_iActionMapIndex, m_pBindingData, m_uBindingSize))
      Shell::Report("SControllerConfig::Serialize", "bindings of map %d not taken back", m_iActionMapIndex);
  }
}

CVOSSettings::SControllerConfig* CVOSSettings::SControllerConfigContainer::GetConfig(uint8_t index) {
  return index < kConfigs ? &m_aConfigs[index] : nullptr;
}

const CVOSSettings::SControllerConfig* CVOSSettings::SControllerConfigContainer::GetConfig(uint8_t index) const {
  return index < kConfigs ? &m_aConfigs[index] : nullptr;
}

void CVOSSettings::SControllerConfigContainer::Serialize(uint16_t id) {
  // The bindings belong to the maps in their own order: swap the switcher's
  // device back out while they are walked, and in again after.
  IKD_InputActions* input = Shell::Neighbours().input;
  CKD_InputDeviceSwitcher& switcher = CKD_InputDeviceSwitcher::GetInstance();
  const bool live = HasBuffer();
  if (live) input->SwapDevice(kGameActionMap, 0, switcher.GetDevice());
  for (SControllerConfig& config : m_aConfigs) SerializeObj(&config, id);
  SerializeObj(&switcher, id);
  // The device is asked for again instead of being kept from the first swap, because the switcher
  // has itself been serialized in between and may now name another one.
  if (live) input->SwapDevice(kGameActionMap, 0, switcher.GetDevice());
}

// ---------------------------------------------------------------- option block

CVOSSettings::SGameSettings& CVOSSettings::SGameSettings::operator=(const SGameSettings& o) {
  if (this == &o) return *this;
  m_uOption1 = o.m_uOption1;
  m_uLanguage = o.m_uLanguage;
  m_uLanguageRead = o.m_uLanguageRead;
  m_uOption4 = o.m_uOption4;
  m_uOption5 = o.m_uOption5;
  m_uOption6 = o.m_uOption6;
  m_iScreenOffsetX = o.m_iScreenOffsetX;
  m_iScreenOffsetY = o.m_iScreenOffsetY;
  // Each configuration goes through its own assignment, so the applied block and the backups never
  // share a binding buffer with the current block.
  for (int i = 0; i < SControllerConfigContainer::kConfigs; ++i)
    m_oControllers.m_aConfigs[i] = o.m_oControllers.m_aConfigs[i];
  std::memcpy(m_abOptions10, o.m_abOptions10, sizeof m_abOptions10);
  m_iOption15 = o.m_iOption15;
  m_iOption16 = o.m_iOption16;
  m_bOption17 = o.m_bOption17;
  m_bChanged = o.m_bChanged;
  return *this;
}

// A new option has to be added here and in operator= as well: left out here, CommitEdit would not
// notice it change; left out there, RevertEdit would not restore it.
bool CVOSSettings::SGameSettings::operator==(const SGameSettings& o) const {
  for (int i = 0; i < SControllerConfigContainer::kConfigs; ++i)
    if (!m_oControllers.m_aConfigs[i].SameFields(o.m_oControllers.m_aConfigs[i])) return false;
  return m_uOption1 == o.m_uOption1 && m_uLanguage == o.m_uLanguage && m_uLanguageRead == o.m_uLanguageRead &&
         m_uOption4 == o.m_uOption4 && m_uOption5 == o.m_uOption5 && m_uOption6 == o.m_uOption6 &&
         m_iScreenOffsetX == o.m_iScreenOffsetX && m_iScreenOffsetY == o.m_iScreenOffsetY &&
         std::memcmp(m_abOptions10, o.m_abOptions10, sizeof m_abOptions10) == 0 && m_iOption15 == o.m_iOption15 &&
         m_iOption16 == o.m_iOption16 && m_bOption17 == o.m_bOption17 && m_bChanged == o.m_bChanged;
}

// ---------------------------------------------------------------- settings

CVOSSettings::CVOSSettings() {
  ReadGraphicsSwitches();
  g_poSettings = this;
  // Nothing has been applied yet. The current offsets start at 0, so -1 keeps the two blocks
  // unequal until the first Commit.
  m_oApplied.m_iScreenOffsetX = -1;
  m_oApplied.m_iScreenOffsetY = -1;
  for (SControllerConfig& config : m_oCurrent.m_oControllers.m_aConfigs) {
    config.m_bRumbleOff = false;
    config.m_uScriptDigit = 0;
    config.m_uFlags &= ~0x300u;
  }
  // Without a mixer the volumes, speakers and flags keep their zero defaults.
  if (CKD_Mixer* mixer = Shell::Neighbours().sound->GetMixer()) {
    m_aVolumes[0] = TenthsOf(mixer, 0);
    m_aVolumes[1] = TenthsOf(mixer, 1);
    m_aVolumes[2] = m_aVolumes[1];
    m_aVolumes[3] = 0;
    m_aVolumes[4] = TenthsOf(mixer, 4);
    uint32_t speakers = 0;
    m_uSpeakers =
        Shell::Neighbours().launcher->GetSpeakersConfiguration(&speakers) ? static_cast<uint8_t>(speakers) : 1;
    m_abFlags[0] = m_abFlags[1] = true;
  }
  uint32_t language = 0;
  if (!Shell::Neighbours().launcher->GetLanguageID(&language)) language = 0;
  // Languages the game has no texts for are shown in English.
  m_oCurrent.m_uLanguage = language <= 4 ? static_cast<uint8_t>(language) : 0;
  // With both blocks on the same language, the first SetLanguage does not count as a change by the
  // player.
  m_oApplied.m_uLanguage = m_oCurrent.m_uLanguage;
  ReadLanguageFile();
}

CVOSSettings::~CVOSSettings() {
  // The test keeps an older instance from clearing the pointer of a newer one.
  if (g_poSettings == this) g_poSettings = nullptr;
}

CVOSSettings* CVOSSettings::GetInstance() { return g_poSettings; }

void CVOSSettings::ReadGraphicsSwitches() {
  // Everything starts on and a zero word turns its switch off, so a launcher without a settings
  // record leaves all effects enabled.
  for (bool& s : m_abGraphics) s = true;
  IKD_LauncherSettings* launcher = Shell::Neighbours().launcher;
  uint32_t quality = 0;
  if (!launcher->GetVideoMultiSampleQuality(&quality)) quality = 0;
  m_iMultiSampleLevel = quality == 2 ? 1 : quality == 4 ? 2 : quality == 6 ? 3 : 0;
  if (const ::SGameSettings* r = launcher->GetGameSettingsStruct()) {
    // The words must stay in the order of EGraphics, since the loop uses one index for both.
    const uint32_t words[7] = {r->Fog,       r->DepthOfField, r->WetEffects, r->Bloom, r->DynamicShadows,
                               r->Particles, r->MotionBlur};
    for (int i = 0; i < 7; ++i)
      if (words[i] == 0) m_abGraphics[i] = false;
    // The detail switch has no word of its own and follows the wet effects.
    if (r->WetEffects == 0) m_abGraphics[eWetDetail] = false;
  }
}

void CVOSSettings::SetVolume(int index, uint8_t tenths) {
  // An index out of range is ignored. The new value is not heard until ApplySettings runs.
  if (index >= 0 && index < kVolumes) m_aVolumes[index] = tenths > 10 ? 10 : tenths;
}

void CVOSSettings::InitDevices() {
  // The scripts come first because ApplySettings ends in SetRumble, which looks up the device of
  // each game action map.
  LoadControllerScripts(3);
  SetLanguage(m_oCurrent.m_uLanguage);
  // Called directly because SetLanguage does nothing further when the language equals the applied
  // one, as it does after construction.
  ApplyLanguage();
  ApplySettings();
  Shell::Neighbours().sound->RefreshFirstAlbum();
}

void CVOSSettings::ApplyVolume(CKD_Mixer* mixer, const int* categories, int count, float value) {
  for (int i = 0; i < count; ++i) mixer->SetMasterVolumeRef(categories[i], value);
  for (int i = 0; i < count; ++i) mixer->SetMasterVolume(categories[i], value);
}

void CVOSSettings::ApplySettings() {
  if (CKD_Mixer* mixer = Shell::Neighbours().sound->GetMixer()) {
    // Two of the five volumes reach the mixer: entry 1 drives both the kEffects and kMusic groups,
    // entry 0 drives category 0. A setting of 7 is passed on as 0.7.
    const float v = m_aVolumes[1] / 10.0f;
    static const int kEffects[] = {1, 4, 3, 5};
    static const int kMusic[] = {2};
    static const int kMaster[] = {0};
    // The first category of a group stands for the whole group: if its reference already has the
    // value, the group is skipped.
    if (mixer->GetCategory(1)->m_fReference != v) ApplyVolume(mixer, kEffects, 4, v);
    if (mixer->GetCategory(2)->m_fReference != v) ApplyVolume(mixer, kMusic, 1, v);
    const float w = m_aVolumes[0] / 10.0f;
    if (mixer->GetCategory(0)->m_fReference != w) ApplyVolume(mixer, kMaster, 1, w);
    mixer->SetSpeakerConfiguration(m_uSpeakers);
  }
  SetLanguage(m_oCurrent.m_uLanguage);
  for (uint8_t i = 0; i < SControllerConfigContainer::kConfigs; ++i) SetRumble(i);
}

void CVOSSettings::Commit() {
  // Must run before the copy below: SetLanguage finds a new language by comparing with m_oApplied,
  // and would miss it once the blocks were equal.
  ApplySettings();
  m_oApplied = m_oCurrent;
  std::memcpy(m_oAppliedExtras.m_aVolumes, m_aVolumes, sizeof m_aVolumes);
  m_oAppliedExtras.m_uSpeakers = m_uSpeakers;
  std::memcpy(m_oAppliedExtras.m_abFlags, m_abFlags, sizeof m_abFlags);
  m_oAppliedExtras.m_bExtrasChanged = m_bExtrasChanged;
  m_oCurrent.m_bChanged = false;
  m_oApplied.m_bChanged = false;
  m_bExtrasChanged = false;
}

CVOSSettings::SAudioBlock CVOSSettings::GetAudioBlock() const {
  SAudioBlock block;
  std::memcpy(block.m_aBytes, m_aVolumes, kVolumes);
  block.m_aBytes[5] = m_uSpeakers;
  block.m_aBytes[6] = m_abFlags[0] ? 1 : 0;
  block.m_aBytes[7] = m_abFlags[1] ? 1 : 0;
  block.m_aBytes[8] = m_bExtrasChanged ? 1 : 0;
  return block;
}

void CVOSSettings::SetAudioBlock(const SAudioBlock& block) {
  // Going through SetVolume limits each byte to 10. Byte 8 is not read here; RevertEdit restores
  // that flag itself.
  for (int i = 0; i < kVolumes; ++i) SetVolume(i, block.m_aBytes[i]);
  m_uSpeakers = block.m_aBytes[5];
  m_abFlags[0] = block.m_aBytes[6] != 0;
  m_abFlags[1] = block.m_aBytes[7] != 0;
  ApplySettings();
}

CVOSSettings::SGameSettings& CVOSSettings::BeginEdit() {
  // Both backups are taken even if one half is edited, because CommitEdit and RevertEdit handle
  // both. The caller then changes the live block through the returned reference.
  m_oEditBackup = m_oCurrent;
  m_oAudioBackup = GetAudioBlock();
  return m_oCurrent;
}

// Unlike BeginEdit this hands out a copy, so edits have no effect until the caller passes the
// block to SetAudioBlock.
CVOSSettings::SAudioBlock CVOSSettings::BeginAudioEdit() {
  m_oAudioBackup = GetAudioBlock();
  m_oEditBackup = m_oCurrent;
  return m_oAudioBackup;
}

void CVOSSettings::CommitEdit() {
  // The changed flags themselves take no part in the comparison.
  SGameSettings current = m_oCurrent;
  current.m_bChanged = m_oEditBackup.m_bChanged;
  const bool blockChanged = !(current == m_oEditBackup);
  SAudioBlock audio = GetAudioBlock();
  audio.m_aBytes[8] = m_oAudioBackup.m_aBytes[8];
  const bool audioChanged = std::memcmp(audio.m_aBytes, m_oAudioBackup.m_aBytes, SAudioBlock::kBytes) != 0;
  // A flag set by an earlier confirm stays set until the game flow saves.
  if (audioChanged) m_bExtrasChanged = true;
  if (blockChanged || audioChanged) m_oCurrent.m_bChanged = true;
  // With fresh backups a second CommitEdit finds no difference, and a later RevertEdit returns to
  // this point.
  m_oEditBackup = m_oCurrent;
  m_oAudioBackup = GetAudioBlock();
  // Not Commit, which would clear the changed flags set above before the game flow could see them.
  ApplySettings();
}

void CVOSSettings::RevertEdit() {
  // The changed flags go back to what they were when the edit began: a
  // change confirmed before it still waits for the game flow's save.
  m_oCurrent = m_oEditBackup;
  m_bExtrasChanged = m_oAudioBackup.m_aBytes[8] != 0;
  // Last, because it ends in ApplySettings, which needs the restored option block for language and
  // rumble.
  SetAudioBlock(m_oAudioBackup);
}

void CVOSSettings::SetCurrent(const SGameSettings& block) {
  m_oCurrent = block;
  // Marks the block for saving but applies nothing; that is left to ApplySettings or Commit.
  if (!(m_oCurrent == m_oApplied)) m_oCurrent.m_bChanged = true;
}

void CVOSSettings::SetLanguage(int32_t language) {
  if (language < -1 || language >= 9) Shell::Report("CVOSSettings::SetLanguage", "Unrecognized language");
  // Values from 5 to 8 fall back to English silently, and those outside -1 to 8 do so after the
  // report: 6 gives 0, and 12 is reported and gives 0.
  m_oCurrent.m_uLanguage = language >= 0 && language <= 4 ? static_cast<uint8_t>(language) : 0;
  if (m_oCurrent.m_uLanguage != m_oApplied.m_uLanguage) {
    ApplyLanguage();
    m_bLanguageChanged = true;
    // Updated at once, without waiting for Commit, so that the next ApplySettings does not reload
    // the same language. m_bLanguageChanged stays set from here on.
    m_oApplied.m_uLanguage = m_oCurrent.m_uLanguage;
  }
}

void CVOSSettings::ApplyLanguage() {
  // The language folder has to be switched before the pages refresh, or they would read the
  // previous language's texts.
  ReadLanguageFile();
  // The settings are applied once before the menu player starts: no page
  // is loaded yet, and the pages read the new texts as they load.
  if (IKD_MenuPlayer* player = Shell::Neighbours().menuPlayer) player->RefreshPageTexts();
  IKD_RamDrive* ramDrive = Shell::Neighbours().ramDrive;
  if (ramDrive->Exists()) ramDrive->DropCategory(3);
}

int CVOSSettings::LanguageRecord(uint8_t language) {
  // The file has its own order: English, German, French, Spanish, Italian. Italian, language 1, is
  // therefore record 4.
  static const int kRecords[5] = {0, 4, 2, 1, 3};
  return language <= 4 ? kRecords[language] : 0;
}

void CVOSSettings::ReadLanguageFile() {
  m_oCurrent.m_uLanguageRead = 0;
  const int wanted = LanguageRecord(m_oCurrent.m_uLanguage);
  CRWStruct reader;
  const int channel = reader.Open(kLanguageFile, false);
  // If the file is missing or has too few records, the language folder stays as it was.
  if (channel < 0) return;
  const int32_t count = reader.ReadInt(channel);
  if (count > wanted) {
    SLanguageRecord record{};
    // Records are read in sequence up to the wanted one, each overwriting the last; for Italian
    // that is five reads, and the fifth is used.
    for (int i = 0; i <= wanted; ++i) {
      std::memset(&record, 0, sizeof record);
      reader.Read(channel, &record, &kLanguageDesc, false);
    }
    // Guards against a name that fills all 64 characters and leaves no terminator.
    record.szDir[sizeof record.szDir - 1] = 0;
    SetLanguageFolder(record.szDir);
  }
  reader.Close(channel);
}

void CVOSSettings::GameScriptName(uint8_t digit, char* out, size_t capacity) {
  if (digit > 8) {
    Shell::Report("CVOSSettings::GameScriptName", "script digit %u has no script", digit);
    digit = 0;
  }
  // Digit 2 names JoyGameScript3.tml. Digit 8 gives '9', the last usable character; 9 would give
  // ':', hence the check above.
  std::snprintf(out, capacity, "Data\\JoyGameScript%c.tml", static_cast<char>('1' + digit));
}

void CVOSSettings::LoadControllerScripts(uint32_t flags) {
  IKD_InputActions* input = Shell::Neighbours().input;
  for (int32_t pad = 0; pad < 4; ++pad) {
    if (flags & 1) input->LoadActionMap(kMenuScript, kMenuActionMap, pad, pad);
    if (flags & 2) {
      // A changed script digit takes effect at the next call with bit 1 set.
      SControllerConfig& config = m_oCurrent.m_oControllers.m_aConfigs[pad];
      char file[64];
      GameScriptName(config.m_uScriptDigit, file, sizeof file);
      input->LoadActionMap(file, kGameActionMap, pad, pad);
      // Serialize needs this name and index: while the name is null, a configuration's bindings
      // are saved empty and not handed back on loading.
      config.m_szActionMap = kGameActionMap;
      config.m_iActionMapIndex = pad;
    }
  }
  // The keyboard and orbit scripts are loaded on each call, whatever the flags.
  SControllerConfig& keyboard = m_oCurrent.m_oControllers.m_aConfigs[4];
  input->LoadActionMap(kKeyboardScript, kGameActionMap, CKD_InputDeviceSwitcher::kKeyboard,
                       CKD_InputDeviceSwitcher::kKeyboard);
  keyboard.m_szActionMap = kGameActionMap;
  keyboard.m_iActionMapIndex = CKD_InputDeviceSwitcher::kKeyboard;
  CKD_InputDeviceSwitcher::GetInstance().SwapDevice(CKD_InputDeviceSwitcher::kKeyboard);
  input->LoadActionMap(kOrbitScript, kOrbitActionMap, 0, 0);
}

void CVOSSettings::SetRumble(uint8_t configuration) {
  const SControllerConfig* config = m_oCurrent.m_oControllers.GetConfig(configuration);
  if (!config) return;
  IKD_InputActions* input = Shell::Neighbours().input;
  // The configuration number is also the map's index, but the device driving that map can be
  // another one, so it is looked up. A negative answer means there are no motors to switch.
  const int32_t device = input->GetMapDevice(kGameActionMap, configuration);
  if (device >= 0) input->EnableMotors(device, !config->m_bRumbleOff);
}

int32_t CVOSSettings::GetInputActionValue(int32_t mapId, uint64_t actionHash) {
  const int32_t* action = Shell::Neighbours().input->GetActionByHash(mapId, actionHash);
  return action ? *action : 0;
}

void CVOSSettings::Serialize(uint16_t id) {
  // All the settings are stored under id 0. The order of the calls below is the save format, so
  // moving or inserting one makes existing saves read wrongly. The language and speaker setting
  // are not stored.
  if (id != 0) return;
  SerializeGUInt8(&m_oCurrent.m_uOption1);
  SerializeGUInt8(&m_oCurrent.m_uOption4);
  SerializeObj(&m_oCurrent.m_oControllers, id);
  SerializeGUInt8(&m_oCurrent.m_uOption5);
  SerializeGUInt8(&m_oCurrent.m_uOption6);
  SerializeGInt16(&m_oCurrent.m_iScreenOffsetX);
  SerializeGInt16(&m_oCurrent.m_iScreenOffsetY);
  for (bool& option : m_oCurrent.m_abOptions10) SerializeGBool(&option);
  SerializeGInt16(&m_oCurrent.m_iOption15);
  SerializeGInt16(&m_oCurrent.m_iOption16);
  SerializeGBool(&m_oCurrent.m_bOption17);
  for (uint8_t& volume : m_aVolumes) SerializeGUInt8(&volume);
  SerializeGBool(&m_abFlags[0]);
  if (IsWriting()) {
    // Volumes are tenths of the full gain.
    for (uint8_t& volume : m_aVolumes)
      if (volume > 10) volume = 10;
    // Puts the loaded values into the game and clears the changed flags, so that settings fresh
    // from a save do not count as waiting to be saved.
    Commit();
  }
}
