// CKD_MenuPlayerLink: the shell's road to the real menu player. It answers
// the game flow's menu calls (pages loaded, kept in memory, sent to
// labels and unloaded; graphic libraries; fonts; the views' state around
// dialogs; the pads of the menu input) on the one CKD_ZPlayer of the
// application, which it does not own.
#pragma once

#include <cstdint>
#include <map>

#include "gamelib/shell/adapters/IKD_MenuPlayer.h"
#include "libs/plyxplayer/ZGfxLibMng.h"

class CKD_ZPlayer;
class CKD_ZViewsState;

class CKD_MenuPlayerLink : public IKD_MenuPlayer {
 public:
  explicit CKD_MenuPlayerLink(CKD_ZPlayer* player) : m_poPlayer(player) {}
  ~CKD_MenuPlayerLink() override;
  CKD_MenuPlayerLink(const CKD_MenuPlayerLink&) = delete;
  CKD_MenuPlayerLink& operator=(const CKD_MenuPlayerLink&) = delete;

  void RefreshPageTexts() override;
  void SetItemUpdateFlag() override { m_bItemUpdate = true; }
  int32_t Load(const char* file, int32_t layer, bool display) override;
  void Unload(int32_t id) override;
  int32_t LoadInMemory(const char* file) override;
  void UnloadFromMemory(int32_t id) override;
  void GotoFrameLabel(int32_t id, const char* label) override;
  void SetBackgroundPage(int32_t id) override;
  int32_t LoadLibrary(const char* name) override;
  void UnloadLibrary(int32_t handle) override;
  // The texture page holding the library's picture of that name (a picture
  // that fills its page is the whole texture), with a reference of its own.
  void* GetLibraryTexture(int32_t handle, const char* name) override;
  void ReleaseTexture(void* texture) override;

  // Pages of the game flow take the player's default view factory; a
  // factory of the shell's own kind is not one the player can call.
  int32_t LoadPage(const char* file, int32_t arg, KD_PFNViewFactory factory, bool display) override;
  // The text goes to the page as it opens (the challenge category page
  // learns its category so).
  int32_t LoadPageWithText(const char* file, const char* arg, KD_PFNViewFactory factory, bool display) override;
  void SetInputEnabled(int32_t id, bool enabled) override;
  void SaveViewsState(void* table, int32_t flags) override;
  void RestoreViewsState(void* table) override;
  void* GetFont(const char* name) override;
  void ReleaseFont(void* font) override;
  CKD_ZView* GetPageView(int32_t id) override;
  bool PostViewLabel(const char* label) override;
  void SetEnabledOnlyDefPad(int32_t pad) override;
  void RefreshPadActions() override;
  // The dialog models of the player options, as the dialog states read them.
  int32_t GetDialogModelCount() override;
  const SKD_DialogModel* GetDialogModel(int32_t index) override;
  bool TextFits(const CKD_ZTextEntry& text, void* font, float width, float height) override;
  bool GetText(const CKD_ZTextEntry& text, char16_t* out, uint32_t capacity) override;

  bool TakeItemUpdateFlag() {
    const bool was = m_bItemUpdate;
    m_bItemUpdate = false;
    return was;
  }

 private:
  CKD_ZPlayer* m_poPlayer;
  bool m_bItemUpdate = false;
  int32_t m_iNextLibrary = 1;
  std::map<int32_t, CKD_ZHandleGfxLibList> m_oLibraries;
  std::map<void*, CKD_ZViewsState*> m_oViewsStates;
  // One view per model of the player options (at most 20 of them).
  SKD_DialogModel m_aoDialogModels[20];
};
