// CKD_ZTabHandler: ties one tab button of a container to one tab-page
// movie. Opening loads the page beside the container (hidden, its input
// off); entering the tab hands the page the focus and puts it into edit
// mode; leaving confirms or cancels. CKD_ZEmptyTabHandler is a tab with no
// page: it cannot be entered, so its press goes on to the game flow.
#pragma once

#include "libs/plyxplayer/ZTextEntry.h"
#include "libs/plyxplayer/ZView.h"

class CKD_ZVContainer;
class CKD_ZVTabView;
struct SKD_ZTransition;

class CKD_ZTabHandler {
 public:
  CKD_ZTabHandler(int index, const char* pageMovie, const char* tabButton, CKD_ZVContainer* container,
                  const char* labelName, const char* labelKey, uint16_t labelColumn);
  CKD_ZTabHandler(int index, const char* pageMovie, const char* tabButton, CKD_ZVContainer* container);
  virtual ~CKD_ZTabHandler();
  CKD_ZTabHandler(const CKD_ZTabHandler&) = delete;
  CKD_ZTabHandler& operator=(const CKD_ZTabHandler&) = delete;

  virtual void Open();
  virtual void Close();
  virtual bool BeginEdit();
  virtual bool ConfirmEdit();
  virtual bool CancelEdit();

  void SetActive(bool active);
  void ShowPage(bool show);
  void SetNavigationLocked(bool locked);
  int ForwardTransition(SKD_ZTransition* transition);
  void SetAlignment(float x, float y);

  bool IsActive() const { return m_bActive; }
  bool IsEnabled() const { return m_bEnabled; }
  void SetEnabled(bool enabled) { m_bEnabled = enabled; }
  void SetInitParameter(int parameter) { m_iInitParameter = parameter; }
  void SetCameraNode(const char* node) { m_pszCameraNode = node; }
  const char* GetCameraNode() const { return m_pszCameraNode; }
  CKD_ZVTabView* GetPage() const { return m_poPage; }
  const CKD_ZTextEntry& GetLabel() const { return m_oLabel; }

  // The factory pages are made with; null: the player's own. The game's
  // view factory is installed in the player, so only tools and tests set it.
  static void SetPageFactory(ZViewFactory factory) { s_pfnPageFactory = factory; }

 protected:
  bool m_bActive = true;
  const char* m_pszPageMovie;
  int m_iInitParameter = 0;
  CKD_ZVContainer* m_poContainer;
  CKD_ZTextEntry m_oLabel;
  const char* m_pszCameraNode = nullptr;
  CKD_ZVTabView* m_poPage = nullptr;
  int m_iMovieId = 0;
  bool m_bEnabled = true;

 private:
  static inline ZViewFactory s_pfnPageFactory = nullptr;
};

class CKD_ZEmptyTabHandler : public CKD_ZTabHandler {
 public:
  CKD_ZEmptyTabHandler(int index, const char* tabButton, CKD_ZVContainer* container, const char* labelName,
                       const char* labelKey, uint16_t labelColumn)
      : CKD_ZTabHandler(index, nullptr, tabButton, container, labelName, labelKey, labelColumn) {}

  void Open() override { m_bActive = false; }
  bool BeginEdit() override { return false; }
  bool ConfirmEdit() override { return false; }
  bool CancelEdit() override { return true; }
};
