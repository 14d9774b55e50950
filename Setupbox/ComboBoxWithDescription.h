// CKD_ComboBoxWithDescription: a drop-down list that, each time it takes
// the focus, puts a description text of its own into another window (the
// page's description label).
#pragma once

#include <string>

#include "Setupbox/toolkit/ComboBox.h"

class CKD_ComboBoxWithDescription : public sbx::CComboBox {
 public:
  // Replaces the window (not owned) and the text.
  void SetDescription(sbx::CWnd* window, std::u16string text) {
    m_pDescriptionWindow = window;
    m_Description = std::move(text);
  }
  void OnSetFocus() override;

 private:
  sbx::CWnd* m_pDescriptionWindow = nullptr;
  std::u16string m_Description;
};
