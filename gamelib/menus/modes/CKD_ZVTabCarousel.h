// CKD_ZVTabCarousel: what the team, rider and track selection tabs share.
// A carousel of item buttons over a bounded item list with one focus row
// (only that row's button takes the focus), the two arrows pressed from
// the pad, which play the page's swap animation ("FRM_swap_left" /
// "FRM_swap_right", ending on "FRM_start") with the navigation locked
// meanwhile, and the edit cycle: entering and backing out return the
// carousel to the committed item; confirming commits the item in focus.
// The information about the item in focus is refreshed only while the
// page is shown or edited, after the page's delay once a swap ended. Item
// buttons carry a label ("TXT_logo_item") and, on pages that give their
// items pictures, an image showing the picture of the item in their row.
#pragma once

#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/toolkit/CKD_ZItemList.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CDB_TextEntry;

class CKD_ZVTabCarousel : public CKD_ZVTabView {
 public:
  static constexpr int kMaxButtons = 5;
  static constexpr int kMaxItems = 20;

  // buttons item buttons ("BTN_item1".."), focusRow the one that takes the
  // focus, capacity the most items, refreshDelay the seconds between the
  // end of a swap and the information refresh.
  CKD_ZVTabCarousel(CKD_ZFlashFile* movie, int buttons, int focusRow, bool wrap, int capacity, float refreshDelay);

  bool InitWindow(int initParameter) override;
  void OnFrameLabel(const char* label) override;
  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool OnInput(const SInputMessage* message) override;
  int OnTransition(SKD_ZTransition* transition) override;
  bool BeginEdit() override;
  bool CancelEdit() override;
  bool ConfirmEdit() override;

  CKD_ZItemList& List() { return m_oList; }
  int GetCommittedIndex() const { return m_iCommitted; }
  CKD_ZOMultiStateTextImageButton& ItemButton(int row) { return m_aoItems[row >= 0 && row < kMaxButtons ? row : 0]; }
  CKD_ZOMultiStateTextButton& LeftArrow() { return m_oLeft; }
  CKD_ZOMultiStateTextButton& RightArrow() { return m_oRight; }
  bool IsInfoRefreshed() const { return m_bInfoRefreshed; }
  // The picture of item index (shown by the item buttons' images).
  const CVOS_ZOBitmap::CKD_ZOBitmapData& ItemPicture(int index) const {
    return m_aoPictures[index >= 0 && index < kMaxItems ? index : 0];
  }

 protected:
  // The item buttons' labels, and pictures, for the visible rows.
  void RefreshItems();
  // The item buttons show, in every look, the picture of their row's item
  // (named by SetItemPicture) in the image named imageName. labelName: the
  // label inside the buttons ("": none).
  void SetItemLooks(const char* labelName, const char* imageName);
  void SetItemPicture(int index, const char* picture);
  // Shows what the pages tell of the item in focus (only while shown or
  // edited).
  void RefreshInfo();
  virtual void ShowInfo(void* item, int index) = 0;
  // The label of an item button (false: no label).
  virtual bool ItemLabel(void* item, CKD_ZTextEntry& label) = 0;
  // Hands the item in focus to the race manager; false when it refused it
  // (the committed item stays).
  virtual bool Commit(void* item) = 0;
  // Which arrows can lead somewhere (the rider list does not wrap).
  virtual void RefreshArrows() {}
  // A swap was asked; false when the page could not show it.
  bool PressArrow(bool left);
  // Left or right, while edited: at once, or after the swap playing.
  void Turn(bool left);

  CKD_ZItemList m_oList;
  int m_iButtons;
  int m_iCommitted = 0;
  float m_fRefreshDelay;
  float m_fDelayLeft = 0.0f;
  bool m_bInfoRefreshed = true;
  // A swap clip plays; turns asked meanwhile wait (left negative).
  bool m_bSwapping = false;
  int m_iTurnsWaiting = 0;
  // The items' pictures, before the buttons showing them: they outlive them.
  CVOS_ZOBitmap::CKD_ZOBitmapData m_aoPictures[kMaxItems];
  bool m_bItemImages = false;
  CKD_ZOMultiStateTextImageButton m_aoItems[kMaxButtons];
  CKD_ZOMultiStateTextButton m_oLeft;
  CKD_ZOMultiStateTextButton m_oRight;
  // The online lobby's countdown: inactive without an online session.
  CKD_ZMovieInterface m_oLobbyTime;
};

// A database text shown as a menu text.
void KD_ShowDbText(CKD_ZTextEntry& entry, const CDB_TextEntry& text, uint16_t column);
// A track's length (its title's second column, in kilometres) in the
// player's units: in miles when the front services ask for imperial units.
void KD_ShowTrackLength(CKD_ZTextEntry& entry, const CDB_TextEntry& title);

class CKD_ZFlashFile;

// Plays the movie's swap clip of that name from label on, toward its
// "FRM_start" (its labels reach the page); false when the clip or either
// label is missing, or the actions cannot be queued.
bool KD_PlaySwapClip(CKD_ZFlashFile* movie, const char* clip, const char* label);
