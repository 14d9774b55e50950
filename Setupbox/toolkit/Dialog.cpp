/*
 * Routes clicks with the OK or Cancel id to their virtual handlers and reports other commands as
 * unhandled.
 */
#include "Setupbox/toolkit/Dialog.h"

namespace sbx {

bool CDialog::OnCommand(int id, int code, CWnd*) {
  if (code != kNotifyClicked) return false;
  if (id == kIdOk) {
    OnOK();
    return true;
  }
  if (id == kIdCancel) {
    OnCancel();
    return true;
  }
  return false;
}

}  // namespace sbx
