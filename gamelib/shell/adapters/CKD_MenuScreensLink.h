// CKD_MenuScreensLink: the menu screens' side of preloading in the running
// game. A menu file is cached in the RAM drive; a menu page is opened into
// the menu player's preload list or, when it cannot be, its movie, text
// dictionary and graphic library are cached in the RAM drive instead; a
// texture library is loaded into the player's graphic libraries. The
// preloader's elements are 32-bit words, so the names live here, under the
// number an element keeps. Names come from list files: a name that is
// empty, too long, not plain text, absolute or climbing out with ".." is
// refused with a report and its element stays empty.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "gamelib/shell/adapters/IKD_MenuScreens.h"

class CKD_MenuScreensLink : public IKD_MenuScreens {
 public:
  // Element words of a page.
  enum { kPageName = 0, kPageMovie = 1 };
  static constexpr size_t kMaxName = 255;

  void LoadMenuFile(const char16_t* value, int index, uint32_t* element) override;
  void ReleaseMenuFile(uint32_t* element) override;
  void LoadMenuPage(const char16_t* value, int index, uint32_t* element) override;
  void ReleaseMenuPage(uint32_t* element) override;
  void LoadTextureLibrary(const char16_t* value, int index, uint32_t* element) override;
  void ReleaseTextureLibrary(uint32_t* element) override;
  void EnableLayoutDraw(bool enable) override;

  // The name an element keeps (null for none).
  const char* GetName(uint32_t handle) const;
  size_t GetNameCount() const { return m_oNames.size(); }

 private:
  uint32_t KeepName(const char16_t* value, const char* reporter);
  void DropName(uint32_t handle);

  std::map<uint32_t, std::string> m_oNames;
  uint32_t m_uNextName = 1;
};
