// CTransparentCheckBox: a check box or radio button that draws no
// background of its own, so the page's skin shows behind its box and text.
// It carries one free value for its owner (the language page keeps each
// radio button's language there).
#pragma once

#include "Setupbox/toolkit/Button.h"

namespace sbx {

class CTransparentCheckBox : public CButton {
 public:
  uint32_t m_Value = 9;
};

}  // namespace sbx
