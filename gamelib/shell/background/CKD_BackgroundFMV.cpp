/*
 * Plays one movie at a time through the engine's video player, into the 2D manager's movie target.
 * Init takes the player, SetVideo stores name, loop flag and size, and Play builds the path, fits
 * the picture and starts it. Play does nothing without both a player and a name, so Init and
 * SetVideo come first. Stop and Release also clear the settings, so playing again needs a new
 * SetVideo.
 */
#include "gamelib/shell/background/CKD_BackgroundFMV.h"

#include <cstdio>
#include <cstring>

#include "gamelib/shell/jobs/CFMVResourceHelper.h"
#include "libs/sound/CKD_Mixer.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"
#include "orv/Hash.h"

// r is the movie's shape over the screen's. 640 by 480 on 1920 by 1080 gives r = 0.75, so x0 =
// 0.125 and x1 = 0.875; with the sizes swapped r is 1.333 and the same margins fall at top and
// bottom.
SKD_MovieRect KD_FitMovie(float movieWidth, float movieHeight, float screenWidth, float screenHeight) {
  SKD_MovieRect rect{0.0f, 0.0f, 1.0f, 1.0f};
  // Written as a negation so that a NaN size gets the full screen too, as a zero or negative one
  // does.
  if (!(movieWidth > 0.0f && movieHeight > 0.0f && screenWidth > 0.0f && screenHeight > 0.0f)) return rect;
  const float r = (movieWidth / movieHeight) / (screenWidth / screenHeight);
  if (r < 0.9999f) {
    rect.x0 = (1.0f - r) * 0.5f;
    rect.x1 = 1.0f - rect.x0;
  } else if (r > 1.0001f) {
    rect.y0 = (1.0f - 1.0f / r) * 0.5f;
    rect.y1 = 1.0f - rect.y0;
  }
  return rect;
}

void CKD_BackgroundFMV::Init(CKD_BackgroundMng* owner) {
  if (m_bAllocated) {
    Shell::Report("CKD_BackgroundFMV::Init", "FMV Player already allocated!");
    return;
  }
  m_poPlayer = Shell::Neighbours().video->CreatePlayer(kPlayerClassId);
  if (!m_poPlayer) Shell::Report("CKD_BackgroundFMV::Init", "no video player");
  m_uHash = 0;
  m_bStarted = false;
  m_poOwner = owner;
  // Stays false without a player, so a later Init can try again.
  m_bAllocated = m_poPlayer != nullptr;
}

void CKD_BackgroundFMV::SetVideo(const char* name, bool loop, int32_t width, int32_t height) {
  m_szName[0] = 0;
  if (name && std::strlen(name) < sizeof m_szName)
    std::memcpy(m_szName, name, std::strlen(name) + 1);
  else if (name)
    Shell::Report("CKD_BackgroundFMV::SetVideo", "FMV Name too long...");
  m_bLoop = loop;
  m_iWidth = width == -1 ? 640 : width;
  m_iHeight = height == -1 ? 480 : height;
}

void CKD_BackgroundFMV::Play() {
  if (!m_szName[0] || !m_poPlayer) return;
  char path[kPathSize];
  const int n = std::snprintf(path, sizeof path, "movies\\PC_ORV\\PAL\\%s", m_szName);
  if (n < 0 || static_cast<unsigned>(n) >= sizeof path) {
    // A cut path would name another movie.
    Shell::Report("CKD_BackgroundFMV::Play", "FMV Name too long...");
    return;
  }
  const uint64_t hash = ORV::Hash64(path);
  // Only a looping movie sets m_bPlaying; one that plays once is opened anew when asked for again.
  if (m_bPlaying && m_bLoop && m_uHash == hash) return;
  if (HasFinished()) {
    m_uHash = 0;
    m_poPlayer->Stop();
    m_bStarted = false;
  }
  m_uHash = hash;

  IKD_Menu2D* menu2D = Shell::Neighbours().menu2D;
  uint32_t screenWidth = 0, screenHeight = 0;
  menu2D->GetBackBufferSize(&screenWidth, &screenHeight);
  const SKD_MovieRect rect = KD_FitMovie(static_cast<float>(m_iWidth), static_cast<float>(m_iHeight),
                                         static_cast<float>(screenWidth), static_cast<float>(screenHeight));
  m_poPlayer->SetTexture(menu2D->GetMovieTarget(), rect.x0, rect.y0, rect.x1, rect.y1);
  if (!m_poPlayer->InitializeFromFile(path, m_uOption, m_bLoop)) {
    Shell::Report("CKD_BackgroundFMV::Play", "cannot open \"%s\"", path);
    m_uHash = 0;
    m_bPlaying = false;
    return;
  }
  // A category volume of 0.5 gives 0.3. It is read only at the start, so Play does not follow
  // later changes.
  if (CKD_Mixer* mixer = Shell::Neighbours().sound->GetMixer())
    m_poPlayer->SetVolume(0.6f * mixer->GetCategory(1)->m_fVolume);
  m_poPlayer->Play(m_bLoop);
  m_bStarted = true;
  m_bPlaying = m_bLoop;
}

void CKD_BackgroundFMV::ClearSettings() {
  m_bPlaying = false;
  m_szName[0] = 0;
  m_bLoop = false;
  m_iWidth = -1;
  m_iHeight = -1;
}

void CKD_BackgroundFMV::Stop() {
  if (m_poPlayer) {
    m_poPlayer->Stop();
    m_uHash = 0;
  }
  m_bStarted = false;
  ClearSettings();
}

void CKD_BackgroundFMV::Pause() {
  if (m_poPlayer) {
    if (m_bStopOnPause)
      m_poPlayer->Stop();
    else if (m_uHash)
      m_poPlayer->Pause();
  }
  m_bPaused = true;
}

// With no movie open the hash is 0, and Resume falls back on Play, which starts a movie named
// during the pause.
void CKD_BackgroundFMV::Resume() {
  if (m_poPlayer) {
    if (m_bStopOnPause)
      m_poPlayer->Play(m_bLoop);
    else if (m_uHash)
      m_poPlayer->Resume();
    else
      Play();
  }
  m_bPaused = false;
}

// m_bStarted separates a movie at its end from a player that has not been started since the last
// stop.
bool CKD_BackgroundFMV::HasFinished() {
  return m_poPlayer && m_bStarted && m_poPlayer->GetStatus() == IKD_VideoPlayer::eStatus_Stopped;
}

bool CKD_BackgroundFMV::IsRunning() {
  return m_poPlayer && m_bStarted && m_poPlayer->GetStatus() != IKD_VideoPlayer::eStatus_Stopped;
}

void CKD_BackgroundFMV::Release() {
  if (m_bAllocated) {
    CFMVResourceHelper::ReleaseOnRenderSide(m_poPlayer);
    m_poPlayer = nullptr;
  }
  m_uHash = 0;
  m_bStarted = false;
  m_bAllocated = false;
  ClearSettings();
}
