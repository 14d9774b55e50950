/*
 * Plays an album through one CKD_SoundStream. Load reads the song table from a script and ties
 * songs to waves of an engine wave bank where it can; Play accepts only songs in that table and
 * queues the stream requests for one of them. Update, called with the elapsed milliseconds, drives
 * the stream, the loop points and the fade, and when a started song has been idle long enough it
 * asks NextSong what the play style wants next. Play, Stop, NextSong and Update share the flags
 * for songs played, song started and next song chosen.
 */
#include "libs/sound/CKD_StreamPlayer.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "engine/runtime/AudioDevice.h"
#include "engine/runtime/Wave.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/CKD_SoundStream.h"
#include "libs/sound/CKD_StructText.h"
#include "libs/sound/SoundReport.h"
#include "pl/display.h"
#include "pl/time.h"

namespace {

// "Music\Menu.alb" -> "Music\" (the drive left out); "" without a folder.
std::string AlbumFolder(const char* path) {
  // The closing separator is kept so that Load can append a file name directly:
  // "D:\Music\Menu.alb" gives "\Music\".
  std::string p(path);
  if (p.size() >= 2 && p[1] == ':') p.erase(0, 2);
  const size_t cut = p.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

// The file name without folder and extension: the song's wave name.
std::string AlbumWaveName(const char* path) {
  // The folder goes before the dot is looked for, so a dot in a folder name can't cut the result:
  // "Music\v1.2\Race" gives "Race". Only the last dot cuts, so "Menu.v2.wav" gives "Menu.v2".
  std::string p(path);
  const size_t cut = p.find_last_of("\\/");
  if (cut != std::string::npos) p.erase(0, cut + 1);
  const size_t dot = p.rfind('.');
  if (dot != std::string::npos) p.erase(dot);
  return p;
}

void AlbumMissingFileBox(const char* path) {
  char text[320];
  std::snprintf(text, sizeof text, "File not found: %s", path);
  pl::ShowMessageBox("File not found", text);
}

CKD_StreamPlayer::MissingFilePrompt g_pfnAlbumMissingFile = &AlbumMissingFileBox;

}  // namespace

// One handler serves all players. Null brings back the message box, so the pointer is never null
// and Load calls it without a test. The previous handler is returned so that a caller can restore
// it.
CKD_StreamPlayer::MissingFilePrompt CKD_StreamPlayer::SetMissingFilePrompt(MissingFilePrompt prompt) {
  MissingFilePrompt previous = g_pfnAlbumMissingFile;
  g_pfnAlbumMissingFile = prompt ? prompt : &AlbumMissingFileBox;
  return previous;
}

CKD_StreamPlayer::CKD_StreamPlayer(int32_t slot) : m_iSlot(slot) {
  m_poStream = new (std::nothrow) CKD_SoundStream("AlbumStreamPlayer", false, false);
  if (!m_poStream) SoundLib::Report("CKD_StreamPlayer", "couldn't get a stream");
}

CKD_StreamPlayer::~CKD_StreamPlayer() {
  ClearSongs();
  // The album goes with its player: what it still asked of the stream
  // (a stop at the end of a race, say) no longer matters.
  if (m_poStream) m_poStream->DropCommands();
  // The stream goes before the bank, as its voice may still be using one of the bank's waves.
  delete m_poStream;
  if (m_poBank) {
    m_poBank->Close();
    m_poBank->Release();
  }
}

void CKD_StreamPlayer::ClearSongs() {
  // The whole table is reset, not just the songs in use, so no pointer to a wave of an earlier
  // bank stays behind.
  for (auto& s : m_aSongs) s = AlbumSong{};
  m_iSongs = 0;
}

// Converts minutes and seconds written as a decimal number into seconds. For 2.5, m is 2 and h is
// 250, so the result is 120 + 250 % 200 = 170, that is 2 minutes 50. Below one minute h already is
// the seconds: 0.5 gives 50. That case also needs its own branch because the remainder would
// divide by zero.
float CKD_StreamPlayer::LengthFromMinutesSeconds(float value) {
  const int32_t m = static_cast<int32_t>(value);
  const int32_t h = static_cast<int32_t>(100.0f * value);
  if (m > 0) return static_cast<float>(60 * m + h % (100 * m));
  return static_cast<float>(h);
}

// False doesn't always mean an empty album: if only the wave bank is unavailable, as it is without
// audio, the song table stays filled and Play uses the files.
bool CKD_StreamPlayer::Load(const char* path, bool report) {
  if (!path) return false;
  const std::string folder = AlbumFolder(path);
  CKD_StructText script;
  if (!script.Open(path)) {
    SoundLib::Report("CKD_Album::LoadAlbum", "File not found: %s", path);
    g_pfnAlbumMissingFile(path);
    return false;
  }
  int32_t count = 0;
  // Starts from the current gain, so a header without fGain leaves it as it is.
  float gain = m_fGain;
  char format[64] = {};
  const KD_StructKey header[] = {{"szSongs", KD_StructKey::INT, &count, 0},
                                 {"fGain", KD_StructKey::FLOAT, &gain, 0},
                                 {"szFormat", KD_StructKey::TEXT, format, sizeof format}};
  script.Read(header, 3);
  m_fGain = gain;
  if (count < 1) {
    if (!report) return false;
    SoundLib::Report("CKD_Album::LoadAlbum", "zero songs in script");
    count = 0;
  }
  SoundLib::Report("CKD_Album::LoadAlbum", ": Songs: %i", count);
  if (count > kMaxSongs) {
    // The table holds 30: the rest of the album is left out.
    SoundLib::Report("CKD_Album::LoadAlbum", "song num doesn't match");
    count = kMaxSongs;
  }
  ClearSongs();
  // Keys a song leaves out keep the previous song's value, except its gain
  // and alternate file.
  char title[AlbumSong::kField] = {}, author[AlbumSong::kField] = {};
  char file[AlbumSong::kField] = {}, fileAlt[AlbumSong::kField];
  float length = 0.0f, songGain = 1.0f, loopStart = 0.0f, loopEnd = 1000.0f;
  float entries[5] = {};
  int32_t loops = 1, songFormat = 0, stereo = 0;
  // Ties each script key to the local that receives its value. The key texts, fLenght included,
  // are the words a script has to use, so changing one changes what existing albums can set.
  const KD_StructKey keys[] = {
      {"szTitle", KD_StructKey::TEXT, title, sizeof title},
      {"szAuthor", KD_StructKey::TEXT, author, sizeof author},
      {"fLenght", KD_StructKey::FLOAT, &length, 0},
      {"szFile", KD_StructKey::TEXT, file, sizeof file},
      {"szFileAlt", KD_StructKey::TEXT, fileAlt, sizeof fileAlt},
      {"fEntryPoint0", KD_StructKey::FLOAT, &entries[0], 0},
      {"fEntryPoint1", KD_StructKey::FLOAT, &entries[1], 0},
      {"fEntryPoint2", KD_StructKey::FLOAT, &entries[2], 0},
      {"fEntryPoint3", KD_StructKey::FLOAT, &entries[3], 0},
      {"fEntryPoint4", KD_StructKey::FLOAT, &entries[4], 0},
      {"szFormat", KD_StructKey::INT, &songFormat, 0},
      {"bIsStereo", KD_StructKey::INT, &stereo, 0},
      {"fGain", KD_StructKey::FLOAT, &songGain, 0},
      {"fLoopPoint1", KD_StructKey::FLOAT, &loopStart, 0},
      {"fLoopPoint2", KD_StructKey::FLOAT, &loopEnd, 0},
      {"iLoopsNumber", KD_StructKey::INT, &loops, 0},
  };
  for (int i = 0; i < count; ++i) {
    songGain = 1.0f;
    std::strcpy(fileAlt, "INVALID");
    if (!script.Read(keys, static_cast<int>(sizeof keys / sizeof keys[0]))) {
      // A file that ends early holds fewer songs than it declares.
      SoundLib::Report("CKD_Album::LoadAlbum", "song num doesn't match");
      // Songs read so far are kept: if the third of five can't be read, i is 2 and the album has
      // two songs.
      count = i;
      break;
    }
    AlbumSong& s = m_aSongs[i];
    // The length limit applies to folder and file name together.
    if (!SoundLib::CopyName(s.m_szFile, AlbumSong::kField, (folder + file).c_str())) {
      SoundLib::Report("CKD_Album::LoadAlbum", "too long name");
      std::strcpy(s.m_szFile, "INVALID");
    }
    // Without an alternate file the entry keeps the value ClearSongs gave it.
    if (!SoundLib::SameName(fileAlt, "INVALID") &&
        !SoundLib::CopyName(s.m_szFileAlt, AlbumSong::kField, (folder + fileAlt).c_str())) {
      SoundLib::Report("CKD_Album::LoadAlbum", "too long name");
      std::strcpy(s.m_szFileAlt, "INVALID");
    }
    // The sizes are those of the locals, so these arrays must stay as large as the AlbumSong
    // fields they are copied to.
    std::memcpy(s.m_szTitle, title, sizeof title);
    std::memcpy(s.m_szAuthor, author, sizeof author);
    std::memcpy(s.m_afEntryPoints, entries, sizeof entries);
    s.m_fGain = songGain;
    s.m_fLoopStart = loopStart;
    s.m_fLoopEnd = loopEnd;
    s.m_iLoops = loops;
    s.m_fLength = LengthFromMinutesSeconds(length);
  }
  m_iSongs = count;
  m_iCurrent = 0;
  script.Close();

  // The old bank is closed only after ClearSongs has dropped the table's pointers to its waves.
  if (m_poBank) {
    m_poBank->Close();
    m_poBank->Release();
    m_poBank = nullptr;
  }
  ORV::IAudioDevice* device = CKD_AudioManager::IsNoAudio() ? nullptr : CKD_AudioManager::GetDevice();
  m_poBank = device ? device->CreateWaveBank() : nullptr;
  if (!m_poBank || !m_poBank->Open(ORV::TString<char>(path), true)) {
    if (m_poBank) m_poBank->Release();
    m_poBank = nullptr;
    if (report) SoundLib::Report("CKD_Album::LoadAlbum", "no wave bank for %s: songs play from their files", path);
    return false;
  }
  for (int i = 0; i < m_iSongs; ++i) {
    AlbumSong& s = m_aSongs[i];
    // Waves are found by file name without folder and extension. A song left with a null wave is
    // played from its file.
    s.m_poWave = m_poBank->GetWave(ORV::TString<char>(AlbumWaveName(s.m_szFile).c_str()));
    if (!SoundLib::SameName(s.m_szFileAlt, "INVALID"))
      s.m_poWaveAlt = m_poBank->GetWave(ORV::TString<char>(AlbumWaveName(s.m_szFileAlt).c_str()));
  }
  return true;
}

const AlbumSong* CKD_StreamPlayer::GetSong(int song) const {
  return song >= 0 && song < m_iSongs ? &m_aSongs[song] : nullptr;
}

// Also clears the started flag, so Update stops counting idle time and the album rests until the
// next Play.
void CKD_StreamPlayer::ClearPlayed() {
  for (auto& s : m_aSongs) s.m_bPlayed = false;
  m_bSongStarted = false;
  m_iSongsStarted = 0;
}

// Draws up to 100 times for a song not yet played, then searches the table for one the draws
// missed. If that finds none, the last draw is returned although it has been played. With 7 songs
// a draw of 0.25 gives 2500 % 7 = 1. Returns -1 for an empty album.
int CKD_StreamPlayer::PickRandomSong() {
  if (m_iSongs < 1) return -1;
  const int64_t frequency = pl::PerfFrequency();
  const double seconds = frequency > 0 ? static_cast<double>(pl::PerfCounter()) / static_cast<double>(frequency) : 0.0;
  int32_t seed = static_cast<int32_t>(static_cast<int64_t>(seconds * 1000000.0));
  int candidate = 0;
  for (int i = 0; i < 100; ++i) {
    const float r = Ran0(seed);
    candidate = static_cast<int>(r * 10000.0f) % m_iSongs;
    if (!m_aSongs[candidate].m_bPlayed) return candidate;
  }
  for (int s = m_iSongs == 1 ? 0 : 1; s < m_iSongs; ++s)
    if (!m_aSongs[s].m_bPlayed) return s;
  return candidate;
}

// Chooses a song by play style; -1 means that nothing should follow. Style 0 goes through the
// album once and 2 goes round without end. Style 1 plays one random song and 3 plays random ones
// in rounds. Style 4 repeats the current song, 5 plays it once, and 6 picks one at random and
// stays with it. Update passes atEnd as true after a song, Play passes false when it wants a first
// pick.
int CKD_StreamPlayer::NextSong(bool atEnd) {
  // Tells Play that the choice has been made. Otherwise the random styles would pick a second time
  // when Update hands over the song returned here.
  m_bNextSongChosen = true;
  if (m_iSongs < 1) return -1;
  const int following = m_iCurrent + 1 < m_iSongs ? m_iCurrent + 1 : 0;
  switch (m_iStyle) {
    case 0:
      // The round ends where it began: with three songs started at 1 the order is 1, 2, 0, and
      // then song 1 is found already played.
      if (m_aSongs[following].m_bPlayed) {
        ClearPlayed();
        return -1;
      }
      return following;
    case 1:
      if (atEnd) {
        ClearPlayed();
        return -1;
      }
      m_iCurrent = PickRandomSong();
      return m_iCurrent;
    case 2:
      return following;
    case 3:
      // When as many songs have been started as the album holds, the marks are cleared and a new
      // round begins.
      if (m_iSongsStarted >= m_iSongs) {
        for (auto& s : m_aSongs) s.m_bPlayed = false;
        m_iSongsStarted = 0;
      }
      m_iCurrent = PickRandomSong();
      return m_iCurrent;
    case 4:
      return m_iCurrent;
    case 5:
      if (atEnd) {
        ClearPlayed();
        return -1;
      }
      return m_iCurrent;
    case 6:
      if (!atEnd && !m_bFirstPickDone) {
        m_bFirstPickDone = true;
        m_iCurrent = PickRandomSong();
      }
      return m_iCurrent;
    default:
      SoundLib::Report("CKD_StreamPlayer::NextSong", "Invalid style");
      return 0;
  }
}

// Queues the change to a song. For alternate, 0 and 1 choose the version, while -1 keeps the last
// choice. An entry from 0 to 4 picks an entry point and other values ask for none. The song index
// must be valid even under the styles that replace it with a pick of their own.
void CKD_StreamPlayer::Play(int song, int alternate, int entry) {
  if (!m_poStream) return;
  if (alternate == 0 || alternate == 1)
    m_bAlternateWanted = alternate == 1;
  else if (alternate != -1)
    SoundLib::Report("CKD_StreamPlayer::Play", "invalid alternate param ");
  if (song < 0 || song >= m_iSongs) {
    // Nothing to play: a song outside the album is refused.
    SoundLib::Report("CKD_StreamPlayer::Play", "index out of range");
    return;
  }
  if (!m_bNextSongChosen && (m_iStyle == 1 || m_iStyle == 3 || m_iStyle == 6)) {
    const int pick = NextSong(false);
    if (pick >= 0) song = pick;
  }
  m_iCurrent = song;
  AlbumSong& s = m_aSongs[song];
  s.m_iLoopsDone = 0;
  // These calls only queue: stop, detach, attach, looping and play are carried out in that order
  // by the stream's Update.
  if (m_poStream->HasVoice()) {
    if (m_poStream->IsPlaying()) m_poStream->Stop();
    m_poStream->AttachStream(nullptr);
  }
  // A bank wave takes precedence over the file. If the alternate is wanted but has no wave, the
  // normal wave is used.
  if (s.m_poWave) {
    m_poStream->AttachWave(m_bAlternateWanted && s.m_poWaveAlt ? s.m_poWaveAlt : s.m_poWave);
  } else if (m_bAlternateWanted && !SoundLib::SameName(s.m_szFileAlt, "INVALID")) {
    m_poStream->AttachStream(s.m_szFileAlt);
  } else {
    if (m_bAlternateWanted) SoundLib::Report("CKD_StreamPlayer::Play", "Song %s has no alternate version!! \n", s.m_szFile);
    m_poStream->AttachStream(s.m_szFile);
  }
  m_poStream->SetLooping(m_iStyle == 4 || m_iStyle == 6);
  m_poStream->Play();
  if (m_poStream->GetCategory() != m_iCategory) m_poStream->SetCategory(m_iCategory);
  m_bSongStarted = true;
  // Cancels a stop left over from an earlier fade, which could otherwise end the new song while
  // its volume is still low.
  m_bStopAfterFade = false;
  s.m_bPlayed = true;
  ++m_iSongsStarted;
  m_iFadeElapsed = 0;
  m_iIdleMs = 0;
  // Queued after Play because this command waits for a playing voice; ahead of Play it would block
  // the queue.
  if (entry >= 0 && entry <= 4) m_poStream->SetCursorPos(s.m_afEntryPoints[entry]);
}

// Stops at once, or during a fade turns the fade towards silence and leaves the actual stop to
// Update.
void CKD_StreamPlayer::Stop() {
  for (auto& s : m_aSongs) s.m_bPlayed = false;
  if (!m_bFading) {
    // Requests still queued (a song asked for in this frame) are stopped too.
    if (m_poStream && (m_poStream->HasVoice() || m_poStream->GetQueuedCount() > 0)) {
      m_poStream->Stop();
      m_poStream->AttachStream(nullptr);
    }
  } else {
    m_fTargetGain = 0.0f;
    m_bStopAfterFade = true;
  }
  m_bFirstPickDone = false;
  // Lets the next Play pick again under the random styles. With the started flag cleared as well,
  // the silence that follows isn't taken for the end of a song.
  m_bNextSongChosen = false;
  m_bSongStarted = false;
}

// Moves in a straight line from m_fGain, which keeps the starting value until the fade ends, to
// the target. From 1.0 to 0.0 in 2000 ms, the gain after 500 ms is 1.0 - 1.0 * 500 / 2000 = 0.75.
// A fade time of 0 gives the target directly and so never reaches the division.
float CKD_StreamPlayer::ComputeFadeGain(uint32_t elapsedMs) {
  if (m_iFadeTime == 0) return m_fTargetGain;
  m_iFadeElapsed += static_cast<int32_t>(elapsedMs);
  if (m_iFadeElapsed >= m_iFadeTime) {
    m_iFadeElapsed = 0;
    m_bFading = false;
    m_fGain = m_fTargetGain;
    return m_fTargetGain;
  }
  return m_fGain + (m_fTargetGain - m_fGain) * static_cast<float>(m_iFadeElapsed) / static_cast<float>(m_iFadeTime);
}

void CKD_StreamPlayer::Update(uint32_t elapsedMs) {
  if (!m_poStream) return;
  // Times are kept in signed milliseconds: a stalled frame counts as ten minutes.
  if (elapsedMs > 600000u) elapsedMs = 600000u;
  if (m_iCurrent >= 0 && m_iCurrent < m_iSongs) {
    AlbumSong& s = m_aSongs[m_iCurrent];
    const float p = m_poStream->GetCursorPosition();
    // A loop count of -1 has no limit.
    if (s.m_iLoopsDone < s.m_iLoops || s.m_iLoops == -1) {
      if (p >= s.m_fLoopEnd && m_fLoopCooldown >= m_fLoopCooldownLimit) {
        // The cooldown starts again from 0 and grows by the elapsed milliseconds, which spaces
        // successive loop requests.
        m_fLoopCooldown = 0.0f;
        ++s.m_iLoopsDone;
        if (s.m_fLength < s.m_fLoopEnd) {
          SoundLib::Report("CKD_StreamPlayer::Update", "Warning song loop end > song end (song n. %u)",
                           static_cast<unsigned>(m_iCurrent));
          s.m_fLoopEnd = s.m_fLength;
        }
        m_poStream->SetCursorPos(s.m_fLoopStart);
      } else {
        m_fLoopCooldown += static_cast<float>(elapsedMs);
      }
    }
  }
  m_poStream->Update(elapsedMs);
  float g = m_fGain;
  // The fade reaches its end a frame before the stream's volume does, so
  // the stop it asks for is also watched for after the fade has ended.
  if (m_bStopAfterFade && m_poStream->HasVoice() &&
      m_poStream->GetVolume() < 0.01f) {
    m_bStopAfterFade = false;
    m_poStream->Stop();
  }
  if (m_bFading) g = ComputeFadeGain(elapsedMs);
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  CKD_Mixer* mixer = manager ? manager->GetMixer() : nullptr;
  // Queued after the stream's Update, so the voice gets this gain on the next call. One command is
  // added per call, so without the voice test they would pile up with nothing to take them.
  if ((!mixer || mixer->IsCategoryEnabled(m_iCategory)) && m_poStream->HasVoice()) m_poStream->SetGain(g);
  if (m_iCurrent >= 0 && m_iCurrent < m_iSongs) m_poStream->SetSongGain(m_aSongs[m_iCurrent].m_fGain);
  const int32_t state = m_poStream->GetState();
  // A voice that hasn't started yet reads the same as one that has ended, so the idle time must
  // add up to kIdleAdvanceMs before the album moves on. A paused song has state 1 and isn't
  // counted.
  if (state == 0 || state == 4) {
    if (m_bSongStarted) m_iIdleMs += static_cast<int32_t>(elapsedMs);
    if (m_iIdleMs >= kIdleAdvanceMs) {
      const int next = NextSong(true);
      if (next >= 0) Play(next, -1, -1);
      m_iIdleMs = 0;
    }
  }
}

void CKD_StreamPlayer::SetPlayStyle(int style) {
  if (style > 6 || style < 0) {
    SoundLib::Report("CKD_StreamPlayer::SetPlayStyle", "invalid style");
    return;
  }
  m_iStyle = style;
}

// Setting a gain directly also ends a running fade, which would otherwise go on to its own target.
void CKD_StreamPlayer::SetGain(float gain) {
  if (gain < 0.0f || gain > 1.0f) SoundLib::Report("CKD_StreamPlayer::SetGain", "invalid gain");
  m_fGain = gain;
  m_bFading = false;
  m_iFadeElapsed = 0;
}

void CKD_StreamPlayer::SetfadeTime(int32_t ms) {
  if (ms < 0) {
    SoundLib::Report("CKD_StreamPlayer::SetfadeTime", "impossbile to fade <0");
    return;
  }
  m_iFadeTime = ms;
}

// Restarts the fade's clock either way. Since m_fGain still holds the starting value, switching it
// on in mid-fade begins again from there.
void CKD_StreamPlayer::SetFading(bool fading) {
  m_bFading = fading;
  m_iFadeElapsed = 0;
}

int32_t CKD_StreamPlayer::GetState() const { return m_poStream ? m_poStream->GetState() : 0; }

bool CKD_StreamPlayer::IsPlaying() const { return m_poStream && m_poStream->IsPlaying(); }

bool CKD_StreamPlayer::GetSongFile(char* buffer, int size, int song) const {
  if (!buffer || size < 1) return false;
  // Emptied before the index is checked, so a bad song number leaves an empty string in the
  // buffer.
  buffer[0] = 0;
  if (song < 0 || song >= m_iSongs) return false;
  std::strncpy(buffer, m_aSongs[song].m_szFile, static_cast<size_t>(size - 1));
  // strncpy writes no terminator when the name fills the space, so a long name is cut to size - 1
  // characters and closed here.
  buffer[size - 1] = 0;
  return true;
}

bool CKD_StreamPlayer::GetCurrentSongFile(char* buffer, int size) const { return GetSongFile(buffer, size, m_iCurrent); }
