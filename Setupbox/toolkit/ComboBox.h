// CComboBox: a drop-down list (the list style only: no typing into it),
// sorted when made with kCbsSort. As with dialog templates, the rectangle
// it is made with holds the box and its open list: the closed box takes
// the height its font needs (BoxHeight) and the rest is room for the list.
// A click opens the list under the box; a click on an item selects it and
// closes the list; the arrows step the selection. A change of selection by
// the player tells the parent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Setupbox/toolkit/Wnd.h"

namespace sbx {

enum : uint32_t { kCbsDropDownList = 0x3, kCbsSort = 0x100 };
// Answers of the list operations that fail.
constexpr int kCbErr = -1;

class CComboBox : public CWnd {
 public:
  // Where the string went (its index), kCbErr on failure.
  int AddString(const std::u16string& text);
  int InsertString(int index, const std::u16string& text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const { return int(items_.size()); }
  int GetCurSel() const { return sel_; }
  // -1 clears the selection; an index past the end answers kCbErr.
  int SetCurSel(int index);
  std::u16string GetLBText(int index) const;
  int FindStringExact(int start, const std::u16string& text) const;
  int SetItemData(int index, uintptr_t data);
  uintptr_t GetItemData(int index) const;
  bool IsDroppedDown() const { return dropped_; }
  void ShowDropDown(bool show);
  int ItemHeight() const;
  // Height of the closed box: one item and its frame.
  int BoxHeight() const { return ItemHeight() + 4; }

  void OnPaint(Canvas& canvas) override;
  bool OnEraseBkgnd(Canvas& canvas) override;
  void OnLButtonDown(Point p) override;
  bool OnKeyDown(uint32_t key) override;
  void OnKillFocus() override { ShowDropDown(false); }
  void OnSetFocus() override;
  bool WantsFocus() const override { return true; }

  Color textColor = Rgb(0, 0, 0);
  Color backColor = Rgb(255, 255, 255);

 protected:
  void OnCreate() override { FitBox(); }
  void OnFontChanged() override { FitBox(); }

 private:
  struct Item {
    std::u16string text;
    uintptr_t data = 0;
  };
  void SelectByPlayer(int index);
  // Closes the list and gives the box the height its font needs.
  void FitBox();
  std::vector<Item> items_;
  int sel_ = -1;
  bool dropped_ = false;
  Rect closedRect_;
};

}  // namespace sbx
