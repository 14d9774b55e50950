/*
 * Carries the settings window from its start-up checks to the final save. Prepare comes first,
 * because the paths, string tables and device lists it fills are what the pages reach through the
 * ISettingsHost getters. OnInitDialog then reads the stored record, builds the pages and dresses
 * the buttons. Button clicks arrive in OnCommand and a language change arrives in OnMessage; work
 * that concerns all pages loops over m_PageFrame. The pages share the single m_Settings record,
 * which Confirm writes to disk once they have put their values in it.
 */
#include "Setupbox/LauncherDialog.h"

#include <new>

#include "Setupbox/DefaultBrowser.h"
#include "Setupbox/SettingsStore.h"
#include "Setupbox/toolkit/ArtPack.h"
#include "Setupbox/toolkit/WindowHost.h"
#include "devprobe/Devprobe.h"
#include "pl/file.h"
#include "pl/process.h"
#include "pl/utf16.h"

namespace {

using sbx::Rgb;

const sbx::Color kLauncherWhite = Rgb(255, 255, 255);
const sbx::Color kLauncherDarkRed = Rgb(130, 7, 7);
const sbx::Color kLauncherPageKey = Rgb(210, 230, 234);

// One row of the button table. The three numbers pick bitmaps from the dialog art, and text is a
// string id, not the text itself, so the caption can be looked up again at each language change.
struct LauncherButton {
  int id;
  uint32_t normal, pressed, mask;
  const char* text;
  int slot;  // position in its row, in button widths
  // Picks the row, y 113 for tabs and y 454 for commands, and with it the size, font and text
  // raise.
  bool tab;
};

// The tabs' slots do not follow the page indexes: graphics sits in slot 2 but is page 3, audio
// sits in slot 3 but is page 2. A tab is therefore matched to its page by id through
// kLauncherTabOfPage.
const LauncherButton kLauncherButtons[] = {
    {CLauncherDialog::kIdExit, 168, 137, 143, "EXIT", 0, false},
    {CLauncherDialog::kIdDefault, 170, 169, 143, "DEFAULT", 1, false},
    {CLauncherDialog::kIdPlay, 172, 171, 143, "PLAY", 2, false},
    {CLauncherDialog::kIdPatch, 174, 173, 143, "PATCH", 3, false},
    {CLauncherDialog::kIdTabLanguage, 152, 153, 146, "LANGUAGESETTINGSDLG_CAPTION", 0, true},
    {CLauncherDialog::kIdTabVideo, 144, 145, 146, "VIDEOSETTINGSDLG_CAPTION", 1, true},
    {CLauncherDialog::kIdTabGraphics, 150, 151, 146, "GFXSETTINGSDLG_CAPTION", 2, true},
    {CLauncherDialog::kIdTabAudio, 149, 148, 146, "AUDIOSETTINGSDLG_CAPTION", 3, true},
    {CLauncherDialog::kIdTabNetwork, 155, 156, 146, "NETWORKSETTINGSDLG_CAPTION", 4, true},
};

// Tab button of each page, by page index.
const int kLauncherTabOfPage[CLauncherDialog::kPageCount] = {
    CLauncherDialog::kIdTabLanguage, CLauncherDialog::kIdTabVideo, CLauncherDialog::kIdTabAudio,
    CLauncherDialog::kIdTabGraphics, CLauncherDialog::kIdTabNetwork};
// Indexed by page, so its order must stay that of the page enum, of kLauncherTabOfPage and of the
// array in CreatePages.
const char* const kLauncherPageCaption[CLauncherDialog::kPageCount] = {
    "LANGUAGESETTINGSDLG_CAPTION", "VIDEOSETTINGSDLG_CAPTION", "AUDIOSETTINGSDLG_CAPTION", "GFXSETTINGSDLG_CAPTION",
    "NETWORKSETTINGSDLG_CAPTION"};

}  // namespace

const char* const CLauncherDialog::kUpdateAddress = "https://www.tavrigo.example/qrb09/patch.html";

// The record starts with the defaults, so it holds values before OnInitDialog loads the file into
// it.
CLauncherDialog::CLauncherDialog(IDevprobeBackend* backend) : m_pBackend(backend) {
  sbx::DefaultGameSettings(&m_Settings);
}

// Members die in reverse order of declaration, and the pages are declared before m_pLocalizator
// and m_pDevprobe. Without the explicit call the pages would still have their windows after both
// were gone.
CLauncherDialog::~CLauncherDialog() {
  // The pages and buttons go before the tables and lists they point at.
  DestroyWindow();
}

void CLauncherDialog::Tell(const char* id) {
  const std::string text = m_pLocalizator ? m_pLocalizator->GetStringUtf8(id) : std::string(id);
  sbx::ShowMessage(text.c_str());
}

std::u16string CLauncherDialog::Text(const char* id) const {
  return m_pLocalizator ? m_pLocalizator->GetString(id) : pl::FromUtf8(id);
}

// Stops at the first step that fails, after a message; only an audio failure lets it go on. Until
// the string tables are loaded the messages are plain English, because Tell could only show a bare
// id.
bool CLauncherDialog::Prepare() {
  m_Folder = sbx::ApplicationDataFolder();
  if (m_Folder.empty()) {
    sbx::ShowMessage("Error retrieving user local directory!");
    sbx::ShowMessage("Cannot load Configuration files");
    return false;
  }
  if (!pl::MakeDirectories(m_Folder.c_str())) {
    sbx::ShowMessage("Cannot load Configuration files");
    return false;
  }
  m_ConfigIniPath = m_Folder + "/Config.ini";
  m_SettingsDatPath = m_Folder + "/Settings.dat";

  m_pLocalizator = std::make_unique<CKD_Localizator>();
  // A document that does not parse still passes: Load leaves an empty table, and each text then
  // shows its id.
  if (!m_pLocalizator->LoadEmbedded() || !m_pLocalizator->HasTable()) {
    m_pLocalizator.reset();
    sbx::ShowMessage("Cannot load string tables");
    return false;
  }

  // The nothrow form returns null when memory runs out, which is what the next test relies on.
  m_pDevprobe.reset(new (std::nothrow) CDevprobe(m_pBackend));
  if (!m_pDevprobe) {
    sbx::ShowMessage("Devprobe");
    return false;
  }
  const int32_t probed = m_pDevprobe->Init();
  if (probed == DEVPROBE_VIDEO_FAILED) {
    // Counts the adapters whose shader model is good enough, to choose the message. Two adapters
    // that both fall short give 0 and the shader message; if one of them is fine, the count is 1
    // and the general message appears. The count needs the device lists, so it comes before the
    // reset.
    uint32_t usable = 0;
    if (CKD_VideoInfo* video = m_pDevprobe->GetVideoInfo())
      for (uint32_t i = 0; i < video->GetVideoAdaptersNumber(); ++i)
        if (!video->GetVideoAdapter(i)->m_ShaderModelInsufficient) ++usable;
    Tell(usable == 0 ? "DXSHADERVERSION_FAILED" : "DEVPROBEINIT_FAILED");
    m_pDevprobe.reset();
    return false;
  }
  if (probed == DEVPROBE_AUDIO_FAILED) {
    // Our sentence, then the system's own reason when it gave one.
    std::string text = m_pLocalizator->GetStringUtf8("DEVPROBEINIT_FAILED_AUDIO");
    const CKD_AudioInfo* audio = m_pDevprobe->GetAudioInfo();
    if (audio && !audio->GetFailure().empty()) text += "\n(" + audio->GetFailure() + ")";
    sbx::ShowMessage(text.c_str());
  }
  return true;
}

bool CLauncherDialog::CreateMainWindow() {
  const sbx::Surface* skin = sbx::DialogArt().Bitmap(136);
  const int w = skin ? skin->Width() : 844, h = skin ? skin->Height() : 514;
  return Create(nullptr, kTemplateId, sbx::RectXYWH(0, 0, w, h), sbx::kWsVisible);
}

// The record is loaded before the pages are made, because a page such as the network page fills
// its boxes from it on attaching.
bool CLauncherDialog::OnInitDialog() {
  sbx::LoadGameSettings(m_SettingsDatPath, &m_Settings);
  const sbx::Surface* skin = sbx::DialogArt().Bitmap(136);
  const sbx::Surface* pageSkin = sbx::DialogArt().Bitmap(140);
  // The page area starts below the tab row and is as tall as the page skin. A skin 302 high would
  // end at 447, just above the command buttons at 454.
  m_PageFrame.m_Area = {0, 145, skin ? skin->Width() : 0, 145 + (pageSkin ? pageSkin->Height() : 0)};
  m_PageFrame.m_Centre = true;
  m_PagesCreated = CreatePages();
  // The result is true even when the pages failed; PagesCreated() is how a caller learns of it.
  if (!m_PagesCreated) return true;
  SetWindowText(Text("MAINDLG_CAPTION"));
  SetBitmap(136u);
  m_BackgroundMode = kUnscaled;
  FitToBitmap();
  // The green see-through key is set by whoever opens the system window:
  // it needs one, and not every system can shape windows.
  SetUpButtons();
  // Comes after SetUpButtons, which paints every caption white and would wipe out the dark red of
  // the selected tab.
  SelectTab(kPageLanguage);
  SetTimer(1, 33);
  return true;
}

// Works in passes: all windows, then all captions, then each page's set-up. Pages join m_PageFrame
// in array order, which makes their frame index equal to the page enum.
bool CLauncherDialog::CreatePages() {
  TabDialogTemplate* pages[kPageCount] = {&m_LanguagePage, &m_VideoPage, &m_AudioPage, &m_GraphicPage, &m_NetworkPage};
  const sbx::Surface* pageSkin = sbx::DialogArt().Bitmap(140);
  const sbx::Rect first = sbx::RectXYWH(0, 0, pageSkin ? pageSkin->Width() : 820, pageSkin ? pageSkin->Height() : 302);
  for (TabDialogTemplate* page : pages)
    if (!page->CreatePage(this, first)) return false;
  for (int i = 0; i < kPageCount; ++i) pages[i]->SetWindowText(Text(kLauncherPageCaption[i]));
  for (TabDialogTemplate* page : pages) {
    // The font must be set before InitPage, where a page hands it on to its controls.
    page->m_pFont = sbx::DialogArt().Font(sbx::kFontPage);
    if (!page->InitPage()) {
      Tell("DEVPROBEINIT_FAILED");
      return false;
    }
    page->SetBitmap(140u);
    page->m_BackgroundMode = kUnscaled;
    page->FitToBitmap();
    page->SetTransparentColor(kLauncherPageKey);
    page->SetTextColor(kLauncherWhite);
    m_PageFrame.AddPage(page);
  }
  // The announced language leads to ChangeLanguage, which finds the pages through m_PageFrame, so
  // all of them have to be added by now.
  m_LanguagePage.ApplyStoredLanguage();
  return true;
}

// Every button of a row takes the size of one sample bitmap, 168 for commands and 146 for tabs,
// and sits at slot times that width: slot 3 of a row 100 wide starts at x 300. A button that
// already exists is dressed again but not created twice.
void CLauncherDialog::SetUpButtons() {
  const sbx::Surface* command = sbx::DialogArt().Bitmap(168);
  const sbx::Surface* tab = sbx::DialogArt().Bitmap(146);
  for (const LauncherButton& b : kLauncherButtons) {
    sbx::CxSkinButton* button = GetButton(b.id);
    const sbx::Surface* size = b.tab ? tab : command;
    const int w = size ? size->Width() : 0, h = size ? size->Height() : 0;
    // Made as push buttons: the skin takes its kind from the style it is
    // created with (an owner-drawn style reads as a check box, which a
    // click would leave checked) and makes the button owner-drawn itself.
    if (!button->Exists())
      button->Create(this, b.id, sbx::RectXYWH(b.slot * w, b.tab ? 113 : 454, w, h),
                     sbx::kWsChild | sbx::kWsTabStop | sbx::kBsPushButton);
    button->SetSkin(b.normal, b.pressed, b.pressed, b.mask);
    button->m_TextColor = kLauncherWhite;
    button->m_HoverTextColor = kLauncherDarkRed;
    button->m_TextRaise = b.tab ? 5 : 0;
    button->SetFont(sbx::DialogArt().Font(b.tab ? sbx::kFontSmall : sbx::kFontLarge));
    button->SetWindowText(Text(b.text));
    button->ShowWindow(true);
  }
}

// Null for an unknown id. The callers here pass ids from the tables above and use the result
// unchecked, so a new table row needs a case here too.
sbx::CxSkinButton* CLauncherDialog::GetButton(int id) {
  switch (id) {
    case kIdExit: return &m_Exit;
    case kIdPlay: return &m_Play;
    case kIdDefault: return &m_Default;
    case kIdPatch: return &m_Patch;
    case kIdTabLanguage: return &m_TabLanguage;
    case kIdTabVideo: return &m_TabVideo;
    case kIdTabAudio: return &m_TabAudio;
    case kIdTabGraphics: return &m_TabGraphics;
    case kIdTabNetwork: return &m_TabNetwork;
    default: return nullptr;
  }
}

// The cast gives null for a page that is not a TabDialogTemplate, so callers test the result.
TabDialogTemplate* CLauncherDialog::GetPage(int index) const {
  return dynamic_cast<TabDialogTemplate*>(m_PageFrame.GetPage(index));
}

// When the frame refuses the page, the tabs stay as they were. Otherwise the loop visits every
// tab, which also clears the one selected before.
void CLauncherDialog::SelectTab(int page) {
  if (!m_PageFrame.ShowPage(page)) return;
  for (int i = 0; i < kPageCount; ++i) {
    sbx::CxSkinButton* b = GetButton(kLauncherTabOfPage[i]);
    b->SetState(i == page);
    b->m_TextColor = i == page ? kLauncherDarkRed : kLauncherWhite;
    b->Invalidate();
  }
}

bool CLauncherDialog::OnCommand(int id, int code, sbx::CWnd* from) {
  if (code != sbx::kNotifyClicked) return CDialogSK::OnCommand(id, code, from);
  switch (id) {
    // The dialog's result is 2 for leaving without a save, as in OnCancel, and 1 after Confirm.
    case kIdExit: EndDialog(2); return true;
    case kIdPlay: Confirm(); return true;
    case kIdDefault: RestoreDefaults(); return true;
    case kIdPatch: OpenUpdatePage(); return true;
    default: break;
  }
  for (int i = 0; i < kPageCount; ++i)
    if (id == kLauncherTabOfPage[i]) {
      SelectTab(i);
      return true;
    }
  return CDialogSK::OnCommand(id, code, from);
}

intptr_t CLauncherDialog::OnMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  if (msg == sbx::kMsgLanguageChange) {
    ChangeLanguage(static_cast<uint32_t>(wParam));
    return 0;
  }
  return CDialogSK::OnMessage(msg, wParam, lParam);
}

bool CLauncherDialog::PreTranslateKey(uint32_t key) {
  if (key != sbx::kVkReturn) return false;
  Confirm();
  return true;
}

// The pages put their values in the record inside the loop, so the file is written after it. A
// failed save is reported but stops neither the remaining pages nor the closing with 1.
void CLauncherDialog::Confirm() {
  for (int i = 0; i < m_PageFrame.GetPageCount(); ++i) {
    TabDialogTemplate* page = GetPage(i);
    if (!page) continue;
    if (!page->SaveToConfigFile()) Tell("CANNOTSAVECONFIG");
    if (!page->SaveToSettingsRecord()) Tell("CANNOTSAVECONFIG");
  }
  // A record that cannot be written is said so; the game still runs with
  // the edited one.
  if (!sbx::SaveGameSettings(m_SettingsDatPath, m_Settings)) Tell("CANNOTSAVECONFIG");
  EndDialog(1);
}

// Resets the pages without saving them. On the network page, for instance, the boxes go empty
// while the record keeps its account until Confirm.
void CLauncherDialog::RestoreDefaults() {
  for (int i = 0; i < m_PageFrame.GetPageCount(); ++i)
    if (TabDialogTemplate* page = GetPage(i)) page->RestoreDefaults();
  RedrawWindow();
}

// The table is switched first because Text reads from it. With an unknown id the old table stays,
// and the same texts are simply set again.
void CLauncherDialog::ChangeLanguage(uint32_t languageId) {
  if (m_pLocalizator && !m_pLocalizator->SwitchLanguage(languageId)) sbx::ShowMessage("Wrong language ID!!!");
  for (int i = 0; i < m_PageFrame.GetPageCount(); ++i)
    if (TabDialogTemplate* page = GetPage(i)) {
      page->SetWindowText(Text(kLauncherPageCaption[i]));
      page->UpdateTexts();
    }
  SetWindowText(Text("MAINDLG_CAPTION"));
  for (const LauncherButton& b : kLauncherButtons) GetButton(b.id)->SetWindowText(Text(b.text));
  Invalidate();
}

// An empty string is the sign that no browser was found; the answer is then false, with no
// message.
bool CLauncherDialog::OpenUpdatePage() {
  std::string browser;
  FindDefaultBrowser(browser);
  if (browser.empty()) return false;
  // The lookup quotes a path with spaces for a command line; here the path
  // is the program itself, so the quotes go.
  if (browser.size() >= 2 && browser.front() == '"' && browser.back() == '"')
    browser = browser.substr(1, browser.size() - 2);
  return pl::StartProgram(browser, {kUpdateAddress});
}
