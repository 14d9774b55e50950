// CKD_ZSoundSystem: the sound library as the menu player sees it. Each
// library the player creates is a view holding one reference on the audio
// manager's CKD_SoundLib under the name the player asked for (the player
// finds its libraries again by that exact name); templates and instances
// are thin views over the library's own. A library keeps its sounds alive
// while any of their instances is still out: the player lets a movie's
// last sounds finish after the movie gave its library back, so the last
// reference is given back to the audio manager only when the last such
// instance is released.
//
// The application makes one after CKD_AudioManager::InitManager, installs
// it with SetZSoundSystem, and uninstalls it before the audio manager
// shuts down; without an audio device CreateSoundLib answers null and the
// menus play silently.
#pragma once

#include <memory>
#include <vector>

#include "libs/plyxplayer/ZSoundLibrary.h"

class CKD_SoundLib;

class CKD_ZSoundSystem : public IKD_ZSoundSystem {
 public:
  CKD_ZSoundSystem();
  // Gives back to the audio manager every reference still held and frees
  // the library views; instances still out become inert (their Release
  // only frees them). The menu player goes first.
  ~CKD_ZSoundSystem() override;
  CKD_ZSoundSystem(const CKD_ZSoundSystem&) = delete;
  CKD_ZSoundSystem& operator=(const CKD_ZSoundSystem&) = delete;

  // The flag is the audio manager's report flag.
  IKD_ZSoundLib* CreateSoundLib(const char* name, int flag) override;
  void DestroySoundLib(IKD_ZSoundLib* library) override;

  // Audio-manager libraries this system still holds (views or instances).
  int GetHeldLibraryCount() const { return static_cast<int>(m_oRecords.size()); }
  // Instances handed out and not yet released.
  int GetLiveInstanceCount() const;

  struct SLibRecord;
  class CLibView;
  class CTemplateView;
  class CInstanceView;

 private:
  friend class CInstanceView;
  SLibRecord* RecordOf(CKD_SoundLib* lib);
  // Gives the manager the references dropped by views once no instance of
  // the library is out; forgets the library with its last reference.
  void Settle(SLibRecord* record);

  std::vector<std::unique_ptr<SLibRecord>> m_oRecords;
};
