#include "Setupbox/TabDialogTemplate.h"

#include "Setupbox/Localizator.h"
#include "Setupbox/SettingsHost.h"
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
  LoadFromSettingsRecord();
  UpdateTexts();
  return true;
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
