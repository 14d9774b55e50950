// What the shell uses of the menu player: pages loaded, kept in memory,
// sent to frame labels and unloaded; the graphic-library manager and its
// textures; the refresh of every loaded page's texts after a language
// change; and the item update flag. Ids and handles are positive; 0 means
// the load failed.
#pragma once

#include <cstdint>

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
};
