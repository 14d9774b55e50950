/*
 * Reads music presets from an XML file, gives each one its own album player, and plays the preset
 * that matches the usage the game asks for. SetUsage stops the current music, picks the preset and
 * lets ApplyPreset start it, as long as the title has control of playback. A preset marked for
 * preloading starts only if the file services already hold its song, which PreloadUsage requests
 * beforehand. Stopping is synchronous: StopPlayer pumps the manager's update until the player has
 * drained or a limit is reached.
 */
#include "libs/sound/CKD_JukeBox.h"

#include <cstring>

#include "engine/runtime/AudioDevice.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_SoundStream.h"
#include "libs/sound/CKD_StreamPlayer.h"
#include "libs/sound/IKD_SoundFileServices.h"
#include "libs/sound/SoundReport.h"
#include "libs/xmllib/XmlFile.h"

namespace {

// Returns e itself when it is already an element, so a caller moving on must pass the next
// sibling. Null marks the end of the list.
CKD_AbsXmlElement* JukeBoxNextElement(CKD_AbsXmlElement* e) {
  while (e && !e->IsElement()) e = e->m_poNext;
  return e;
}

bool JukeBoxNameIs(CKD_AbsXmlElement* e, const char* name) {
  const char* n = e ? e->GetNameA() : nullptr;
  return n && std::strcmp(n, name) == 0;
}

// The index is the usage number stored in a preset: "Menu" is 0 and "Podium" is 7.
const char* const kUsageNames[] = {"Menu", "Replay", "Game", "Credits", "Special1", "Special2", "InGame", "Podium"};
// The index is the child's required position inside a preset. Load checks entry 0 by itself and
// the rest in its loop.
const char* const kPresetChildren[6] = {"szAlbumName", "Usage", "fGain", "iPlayStyle", "bPreload", "iCategory"};

}  // namespace

// Matches exact letter case. Null or an unknown name gives -1, the same value SetUsage takes as
// "no music".
int32_t CKD_JukeBox::UsageFromName(const char* name) {
  for (int32_t i = 0; i < 8; ++i)
    if (name && std::strcmp(name, kUsageNames[i]) == 0) return i;
  return -1;
}

const MusicPreset* CKD_JukeBox::GetPreset(int index) const {
  return index >= 0 && index < m_iPresets ? &m_aPresets[index] : nullptr;
}

// Takes the jukebox's own album slot, as held in m_iAlbum, which need not equal the manager's
// player index.
CKD_StreamPlayer* CKD_JukeBox::GetPlayer(int album) const {
  return album >= 0 && album < kMaxPresets ? m_apoPlayers[album] : nullptr;
}

// Returns true once the document has been parsed, even if some or all presets were skipped. New
// presets are added after those already present.
bool CKD_JukeBox::Load(const char* path, bool report) {
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  if (CKD_AudioManager::IsNoAudio() || !manager || !path) return false;
  CKD_XmlMng& xml = CKD_XmlMng::Instance();
  CKD_AbsXmlDoc* doc = xml.Open(path, false);
  if (!doc) {
    if (report) SoundLib::Report("CKD_JukeBox::Load", "could not open %s", path);
    return false;
  }
  if (!xml.Load(doc, false) || !doc->m_poRoot) {
    if (report) SoundLib::Report("CKD_JukeBox::Load", "could not Serialize %s", path);
    xml.Close(doc);
    return false;
  }
  for (CKD_AbsXmlElement* p = JukeBoxNextElement(doc->m_poRoot->GetFirstChild()); p;
       p = JukeBoxNextElement(p->m_poNext)) {
    if (!JukeBoxNameIs(p, "Preset")) {
      SoundLib::Report("CKD_JukeBox::Load", "unsupported Tag %s", p->GetNameA());
      continue;
    }
    CKD_AbsXmlElement* c = JukeBoxNextElement(p->GetFirstChild());
    // A preset must start with its album and find a free album slot; any
    // other would overwrite the preset before it.
    if (!JukeBoxNameIs(c, "szAlbumName")) {
      SoundLib::Report("CKD_JukeBox::Load", "unsupported Tag %s", c ? c->GetNameA() : "(missing)");
      continue;
    }
    int slot = -1;
    for (int i = 0; i < kMaxPresets && slot < 0; ++i)
      if (!m_apoPlayers[i]) slot = i;
    if (slot < 0 || m_iPresets >= kMaxPresets) {
      SoundLib::Report("CKD_JukeBox::Load", "too many presets");
      continue;
    }
    char album[256];
    const char* text = c->GetStringA();
    if (!SoundLib::CopyName(album, sizeof album, text ? text : "")) {
      SoundLib::Report("CKD_JukeBox::Load", "too long name");
      continue;
    }
    CKD_StreamPlayer* player = manager->CreateStreamPlayers(album);
    if (!player) continue;
    m_apoPlayers[slot] = player;
    // An entry is claimed only once its player exists, so a preset skipped earlier leaves no gap
    // and m_iPresets counts usable entries only.
    MusicPreset& preset = m_aPresets[m_iPresets++];
    preset = MusicPreset{};
    preset.m_iAlbum = slot;
    int position = 1;
    // Children are matched by position, and a wrong or empty one still uses up its place. If
    // "Usage" is left out, "fGain" is compared with "Usage", "iPlayStyle" with "fGain" and so on,
    // so all of them are reported and the preset keeps its defaults.
    for (c = JukeBoxNextElement(c->m_poNext); c && position < 6; c = JukeBoxNextElement(c->m_poNext), ++position) {
      if (!JukeBoxNameIs(c, kPresetChildren[position])) {
        SoundLib::Report("CKD_JukeBox::Load", "unsupported Tag %s", c->GetNameA());
        continue;
      }
      const char* value = c->GetStringA();
      if (!value || !value[0]) continue;
      switch (position) {
        case 1: {
          const int32_t usage = UsageFromName(value);
          if (usage < 0)
            SoundLib::Report("CKD_JukeBox::Load", "unsupported Tag %s", value);
          else
            preset.m_iUsage = usage;
          break;
        }
        case 2: {
          const float gain = c->GetFloat(1.0f);
          if (gain < 0.0f) SoundLib::Report("CKD_JukeBox::Load", ">0 value required");
          preset.m_fGain = gain;
          break;
        }
        case 3: {
          const int32_t style = c->GetInt(6);
          if (style < 0) SoundLib::Report("CKD_JukeBox::Load", ">0 value required");
          preset.m_iPlayStyle = style;
          break;
        }
        case 4:
          if (SoundLib::SameName(value, "true"))
            preset.m_bPreload = true;
          else if (SoundLib::SameName(value, "false"))
            preset.m_bPreload = false;
          else
            SoundLib::Report("CKD_JukeBox::Load", "unsupported Tag %s", value);
          break;
        case 5: {
          const int32_t category = c->GetInt(0);
          if (category < 0) SoundLib::Report("CKD_JukeBox::Load", ">0 value required");
          preset.m_iCategory = category;
          break;
        }
      }
    }
  }
  xml.Close(doc);
  return true;
}

bool CKD_JukeBox::SetUsage(int32_t usage, int32_t preferredSong) {
  m_bPreviousControl = m_bControl;
  ORV::IAudioDevice* device = CKD_AudioManager::GetDevice();
  // Without a device the title counts as having no control, so no music starts.
  m_bControl = device && device->TitleHasPlaybackControl();
  // A repeated request does nothing unless control has changed hands. When control returns, asking
  // for the same usage again passes this test and restarts its preset.
  if (usage == m_iCurrentUsage && m_bControl == m_bPreviousControl) return false;
  if (!m_bControl) {
    StopAll();
    return false;
  }
  if (m_iCurrentUsage != -1) StopAll();
  if (usage == -1) {
    m_iCurrentUsage = -1;
    m_iCurrentPreset = -1;
    return true;
  }
  // The first preset in file order with this usage wins. Both current values are set before
  // ApplyPreset, which reads m_iCurrentPreset.
  for (int i = 0; i < m_iPresets; ++i) {
    if (m_aPresets[i].m_iUsage != usage) continue;
    m_iCurrentPreset = i;
    m_iCurrentUsage = usage;
    ApplyPreset(preferredSong);
    return true;
  }
  return false;
}

void CKD_JukeBox::ApplyPreset(int32_t preferredSong) {
  const MusicPreset& preset = m_aPresets[m_iCurrentPreset];
  CKD_StreamPlayer* player = GetPlayer(preset.m_iAlbum);
  if (!player) return;
  player->SetPlayStyle(preset.m_iPlayStyle);
  player->SetGain(preset.m_fGain);
  player->SetCategory(preset.m_iCategory);
  // The song was picked during preloading, so a preferred one is ignored. If the file is not held,
  // nothing starts, although the preset still counts as current.
  if (preset.m_bPreload) {
    if (preferredSong >= 0) SoundLib::Report("CKD_JukeBox::StartPresetMusic", "Ignored preferred song");
    char file[AlbumSong::kField];
    IKD_SoundFileServices* files = CKD_AudioManager::GetFileServices();
    if (player->GetCurrentSongFile(file, sizeof file) && files && files->HoldsFile(file))
      player->Play(player->GetCurrentSong(), -1, -1);
    return;
  }
  player->Play(preferredSong >= 0 ? preferredSong : 0, -1, -1);
}

void CKD_JukeBox::PreloadUsage(int32_t usage) {
  if (CKD_AudioManager::IsNoAudio()) return;
  for (int i = 0; i < m_iPresets; ++i) {
    MusicPreset& preset = m_aPresets[i];
    // Handles every matching preset, not just the one SetUsage would choose. m_bPreloaded keeps a
    // later call from picking a different song than the one requested.
    if (preset.m_iUsage != usage || !preset.m_bPreload || preset.m_bPreloaded) continue;
    CKD_StreamPlayer* player = GetPlayer(preset.m_iAlbum);
    if (!player) continue;
    player->SetPlayStyle(6);
    // The style is written to the preset too, because ApplyPreset sets the player's style from it
    // and would otherwise bring back the one from the file.
    preset.m_iPlayStyle = 6;
    player->SetFirstPickDone(false);
    // This makes the pick that GetCurrentSongFile reports below and that ApplyPreset later plays.
    player->NextSong(false);
    char file[AlbumSong::kField];
    IKD_SoundFileServices* files = CKD_AudioManager::GetFileServices();
    if (player->GetCurrentSongFile(file, sizeof file) && files) files->PreloadFile(file, kPreloadKind);
    preset.m_bPreloaded = true;
  }
}

void CKD_JukeBox::StopPlayer(CKD_StreamPlayer* player) {
  if (!player->GetStream()) return;
  // Buffers can still be queued when the state is already 0, so both are tested here and in the
  // wait below.
  if (player->GetState() != 0 || player->GetStream()->GetQueuedCount() > 0) {
    // A fade would not advance in 0-ms pumps: the player stops at once.
    player->SetFading(false);
    player->Stop();
  }
  // Each pump updates all the manager's players, not only this one. The limit, at most kStopPumps
  // + 1 pumps, keeps the game from hanging on a stream that never drains; the player may then
  // still be unfinished on return.
  for (int i = 0; i <= kStopPumps && (player->GetState() != 0 || player->GetStream()->GetQueuedCount() > 0); ++i)
    CKD_AudioManager::PumpUpdate();
}

// Stops only the jukebox's own players, one after another; those created elsewhere through the
// manager are not stopped.
void CKD_JukeBox::StopAll() {
  for (CKD_StreamPlayer* player : m_apoPlayers)
    if (player) StopPlayer(player);
}
