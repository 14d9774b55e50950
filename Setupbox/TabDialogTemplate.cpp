/*
 * Carries the steps the settings pages share: making the window and its controls, linking to the
 * main window, and looking up texts. Attaching copies the host's pointers and path into the page
 * and then calls the page's own overrides. Until then Text returns the ids themselves.
 */
#include "Setupbox/TabDialogTemplate.h"

#include "Setupbox/Localizator.h"
#include "Setupbox/SettingsHost.h"
#include "Setupbox/toolkit/Button.h"
#include "Setupbox/toolkit/Static.h"
#include "pl/utf16.h"

bool TabDialogTemplate::CreatePage(sbx::CWnd* parent, const sbx::Rect& rect) {
  if (!parent || !Create(parent, m_TemplateId, rect, sbx::kWsChild)) return false;
  return CreateControls();
}

bool TabDialogTemplate::AttachToMainDialog() {
  auto* host = dynamic_cast<ISettingsHost*>(GetParent());
  if (!host) return false;
  m_pMainDialog = host;
  m_pLocalizator = host->GetLocalizator();
  m_pDevprobe = host->GetDevprobe();
  m_ConfigIniPath = host->GetConfigIniPath();
  // Both calls are virtual and may use the members copied above, so they come after them; Text,
  // for one, needs m_pLocalizator.
  LoadFromSettingsRecord();
  UpdateTexts();
  return true;
}

void TabDialogTemplate::SetTextColor(sbx::Color color) {
  for (sbx::CWnd* w : Children()) {
    if (auto* label = dynamic_cast<sbx::CStatic*>(w)) label->textColor = color;
    else if (auto* button = dynamic_cast<sbx::CButton*>(w)) button->textColor = color;
  }
  Invalidate();
}

void TabDialogTemplate::UpdateVersionLabel() {
  sbx::CWnd* label = GetDlgItem(kVersionLabelId);
  if (!label) return;
  label->SetWindowText(Text("VERSION"));
  label->SetFont(m_pFont);
  label->ModifyStyleEx(0, sbx::kWsExNoParentNotify);
}

std::u16string TabDialogTemplate::Text(const char* id) const {
  return m_pLocalizator ? m_pLocalizator->GetString(id) : pl::FromUtf8(id);
}
