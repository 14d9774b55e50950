// CDialog: a top-level window or a child page holding controls. A modal
// dialog ends with a result (EndDialog); Enter and Escape reach it as the
// OK and Cancel commands.
#pragma once

#include "Setupbox/toolkit/Wnd.h"

namespace sbx {

class CDialog : public CWnd {
 public:
  // Called once the window and its controls exist, before it is shown.
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(kIdOk); }
  virtual void OnCancel() { EndDialog(kIdCancel); }
  // Keys the dialog takes before its controls see them; true: taken.
  virtual bool PreTranslateKey(uint32_t /*key*/) { return false; }

  void EndDialog(int result) {
    ended_ = true;
    result_ = result;
  }
  bool Ended() const { return ended_; }
  int Result() const { return result_; }
  void ResetEnd() { ended_ = false; }

  bool OnCommand(int id, int code, CWnd* from) override;

 private:
  bool ended_ = false;
  int result_ = 0;
};

}  // namespace sbx
