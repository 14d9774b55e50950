// What the shell uses of the menu player: pages loaded, kept in memory,
// sent to frame labels and unloaded; the graphic-library manager and its
// textures; the refresh of every loaded page's texts after a language
// change; and the item update flag. Ids and handles are positive; 0 means
// the load failed.
#pragma once

#include <cstdint>

class CKD_ZFlashFile;
class CKD_ZTextEntry;
class CKD_ZView;

// What a dialog state reads of one of the menu player's dialog models
// (the "Model" entries of the player's options): the movie, its button
// count and prefix, its opening and closing labels, the instance names of
// its three text objects and, read from the movie, their fonts and boxes.
struct SKD_DialogModel {
  struct SBox {
    const char* m_szFont = nullptr;
    float m_fWidth = 0.0f;
    float m_fHeight = 0.0f;
  };
  const char* m_szName = nullptr;  // the movie file
  int32_t m_iButtons = 0;
  const char* m_szStartLabel = nullptr;
  int32_t m_iExitAnimation = 0;
  const char* m_szMainText = nullptr;
  const char* m_szTitle = nullptr;
  const char* m_szSubTitle = nullptr;
  int32_t m_iKind = 0;  // "Attrib"
  const char* m_szButtonPrefix = nullptr;
  SBox m_oTitleBox, m_oSubTitleBox, m_oMessageBox;
};

// Makes the view of a movie; the menu player owns what it answers.
using KD_PFNViewFactory = CKD_ZView* (*)(CKD_ZFlashFile* movie, const char* name);

class IKD_MenuPlayer {
 public:
  virtual ~IKD_MenuPlayer() = default;
  virtual void RefreshPageTexts() = 0;
  virtual void SetItemUpdateFlag() = 0;

  // The layer of background pages: under every page, whenever it opens.
  static constexpr int32_t kBackgroundLayer = -1;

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
  // The same with the open argument given as a text (a selection page
  // told which list it shows); a player without text arguments opens the
  // page with 0.
  virtual int32_t LoadPageWithText(const char* file, const char* /*arg*/, KD_PFNViewFactory factory, bool display) {
    return LoadPage(file, 0, factory, display);
  }
  virtual void SetInputEnabled(int32_t /*id*/, bool /*enabled*/) {}
  // Suspends every loaded page (flags as the menu player's) and gives them
  // back; the state lives behind the handle (one table per caller).
  virtual void SaveViewsState(void* /*table*/, int32_t /*flags*/) {}
  virtual void RestoreViewsState(void* /*table*/) {}
  // A font with a reference, null when it does not load; its release.
  virtual void* GetFont(const char* /*name*/) { return nullptr; }
  virtual void ReleaseFont(void* /*font*/) {}

  // For the dialogs (defaults: no models, nothing fits). The models in
  // table order (at most 20); null outside the table.
  virtual int32_t GetDialogModelCount() { return 0; }
  virtual const SKD_DialogModel* GetDialogModel(int32_t /*index*/) { return nullptr; }
  // Whether the entry's text, set in the font, fits a box of that size
  // (word wrap on): the render-string measure.
  virtual bool TextFits(const CKD_ZTextEntry& /*text*/, void* /*font*/, float /*width*/, float /*height*/) {
    return false;
  }
  // The entry's text in the current language, copied bounded; false (and
  // "") when it has none.
  virtual bool GetText(const CKD_ZTextEntry& /*text*/, char16_t* out, uint32_t capacity) {
    if (out && capacity) out[0] = 0;
    return false;
  }
  // The view of a loaded movie (null when none).
  virtual CKD_ZView* GetPageView(int32_t /*id*/) { return nullptr; }
  // The menu views' one pending global label: stored when none is pending
  // (true), refused otherwise (false).
  virtual bool PostViewLabel(const char* /*label*/) { return false; }
  // The menu input manager: only the given default pad enabled; the pads'
  // connection state and menu action maps read again.
  virtual void SetEnabledOnlyDefPad(int32_t /*pad*/) {}
  virtual void RefreshPadActions() {}
};
