// What the shell uses of the menu player: pages loaded, kept in memory,
// sent to frame labels and unloaded; the graphic-library manager and its
// textures; the refresh of every loaded page's texts after a language
// change; and the item update flag. Ids and handles are positive; 0 means
// the load failed.
#pragma once

#include <cstdint>

// Makes the view of a movie; the menu player owns what it answers.
using KD_PFNViewFactory = void* (*)(const char* movie);

class IKD_MenuPlayer {
 public:
  virtual ~IKD_MenuPlayer() = default;
  virtual void RefreshPageTexts() = 0;
  virtual void SetItemUpdateFlag() = 0;

  // A page with the default view factory on a layer, shown when display is set.
  virtual int32_t Load(const char* file, int32_t layer, bool display) = 0;
  virtual void Unload(int32_t id) = 0;
  virtual int32_t LoadInMemory(const char* file) = 0;
  virtual void UnloadFromMemory(int32_t id) = 0;
  // Sends a loaded page's main timeline to a frame label.
  virtual void GotoFrameLabel(int32_t id, const char* label) = 0;
  // Marks a loaded page's view as a background page.
  virtual void SetBackgroundPage(int32_t id) = 0;

  virtual int32_t LoadLibrary(const char* name) = 0;
  virtual void UnloadLibrary(int32_t handle) = 0;
  // A texture of a loaded library, with a reference; null when there is none.
  virtual void* GetLibraryTexture(int32_t handle, const char* name) = 0;
  virtual void ReleaseTexture(void* texture) = 0;

  // For the game-flow states (defaults: no menu player). A page with a
  // view factory (null: the default one) and an open argument.
  virtual int32_t LoadPage(const char* /*file*/, int32_t /*arg*/, KD_PFNViewFactory /*factory*/,
                           bool /*display*/) {
    return 0;
  }
  virtual void SetInputEnabled(int32_t /*id*/, bool /*enabled*/) {}
  // Suspends every loaded page (flags as the menu player's) and gives them
  // back; the state lives behind the handle (one table per caller).
  virtual void SaveViewsState(void* /*table*/, int32_t /*flags*/) {}
  virtual void RestoreViewsState(void* /*table*/) {}
  // A font with a reference, null when it does not load; its release.
  virtual void* GetFont(const char* /*name*/) { return nullptr; }
  virtual void ReleaseFont(void* /*font*/) {}
};
