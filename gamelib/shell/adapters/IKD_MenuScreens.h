// What the shell uses of the menu screens: the per-item loading and
// releasing of preloaded menu files, menu pages and texture libraries
// (CKD_PlyxPreloader reads the lists). Elements are the preloader's: one
// word for a file or a library, three for a page; their meaning belongs to
// these routines. Also the race layouts' draw-enable counter, which the
// menu background lowers while it hides them.
#pragma once

#include <cstdint>

class IKD_MenuScreens {
 public:
  virtual ~IKD_MenuScreens() = default;
  virtual void LoadMenuFile(const char16_t* value, int index, uint32_t* element) = 0;
  virtual void ReleaseMenuFile(uint32_t* element) = 0;
  virtual void LoadMenuPage(const char16_t* value, int index, uint32_t* element) = 0;
  virtual void ReleaseMenuPage(uint32_t* element) = 0;
  // Loads the graphic library named by the value followed by ".lib".
  virtual void LoadTextureLibrary(const char16_t* value, int index, uint32_t* element) = 0;
  virtual void ReleaseTextureLibrary(uint32_t* element) = 0;
  // Raises (true) or lowers (false) the race layouts' draw-enable counter.
  virtual void EnableLayoutDraw(bool enable) = 0;
};
