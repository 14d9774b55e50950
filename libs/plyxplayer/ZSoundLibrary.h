// The menu player's view of the game's sound library: the few operations
// menu sounds need of sound libraries, their templates and their sound
// instances. The sound library implements these interfaces and installs
// its system with SetZSoundSystem; without one, menu movies play silently.
#pragma once

// One sound instance (a voice of a template).
class IKD_ZSoundInstance {
 public:
  virtual ~IKD_ZSoundInstance() {}
  virtual int Play() = 0;
  virtual void Stop() = 0;
  // Gives the instance back to its template, which destroys it.
  virtual void Release() = 0;
  virtual void SetLooping(bool loop) = 0;
  virtual void SetVolume(float volume) = 0;
  virtual bool IsPlaying() = 0;
  // Takes note of an instance that stopped by itself.
  virtual void Update() = 0;
};

class IKD_ZSoundTemplate {
 public:
  virtual ~IKD_ZSoundTemplate() {}
  // A new instance, or null when the template takes no more.
  virtual IKD_ZSoundInstance* GetSoundInstance() = 0;
  virtual bool Is3d() const = 0;
};

class IKD_ZSoundLib {
 public:
  virtual ~IKD_ZSoundLib() {}
  // The name the library was created with; null without a wave pack.
  virtual const char* GetName() const = 0;
  virtual IKD_ZSoundTemplate* FindTemplate(const char* soundName) = 0;
};

class IKD_ZSoundSystem {
 public:
  virtual ~IKD_ZSoundSystem() {}
  // Creates and loads a library; null on failure.
  virtual IKD_ZSoundLib* CreateSoundLib(const char* name, int flag) = 0;
  // Drops one reference; the library is freed at zero.
  virtual void DestroySoundLib(IKD_ZSoundLib* library) = 0;
};

void SetZSoundSystem(IKD_ZSoundSystem* system);
IKD_ZSoundSystem* GetZSoundSystem();
