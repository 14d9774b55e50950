/*
 * Writes the description before the base class handles the focus.
 */
#include "Setupbox/ComboBoxWithDescription.h"

void CKD_ComboBoxWithDescription::OnSetFocus() {
  if (m_pDescriptionWindow) m_pDescriptionWindow->SetWindowText(m_Description);
  sbx::CComboBox::OnSetFocus();
}
