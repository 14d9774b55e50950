/*
 * Carries out the game flow's menu calls on a borrowed player, which may be null: loads then
 * answer 0 and lookups null. Pages are known by the player's own ids, with 0 for a failed load,
 * while graphic libraries get handles counted here and saved view states are keyed by the caller's
 * table pointer. Those two maps hold what has to be given back later, by the matching unload or
 * restore call or else by the destructor. Textures and fonts go out as untyped pointers and come
 * back through their own release calls.
 */
#include "gamelib/shell/adapters/CKD_MenuPlayerLink.h"

#include "engine/render/Texture.h"
#include "gamelib/menus/base/MenuPageOpenText.h"
#include "libs/plyxplayer/ZAction.h"
#include "libs/plyxplayer/ZBackgroundLayer.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZFont.h"
#include "libs/plyxplayer/ZGfxLib.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZPlayerCfg.h"
#include "libs/plyxplayer/ZRenderString.h"
#include "libs/plyxplayer/ZTextEntry.h"
#include "libs/plyxplayer/ZViewsState.h"
#include "orv/Memory.h"

CKD_MenuPlayerLink::~CKD_MenuPlayerLink() {
  for (auto& entry : m_oViewsStates) ORV::GMemDelete(ORV::gmem, entry.second);
  m_oViewsStates.clear();
  // Libraries the flow has not unloaded go back to the player here, so the player must still exist
  // when this object is destroyed.
  if (m_poPlayer && m_poPlayer->GetGfxLibMng())
    for (auto& entry : m_oLibraries) m_poPlayer->GetGfxLibMng()->UnloadLibrary(entry.second);
  m_oLibraries.clear();
}

void CKD_MenuPlayerLink::RefreshPageTexts() {
  if (m_poPlayer) m_poPlayer->ReloadTexts();
}

// The display flag is applied after the load, through the movie behind the new id. An id of 0
// skips that lookup and is returned as the failure answer.
int32_t CKD_MenuPlayerLink::Load(const char* file, int32_t layer, bool display) {
  if (!m_poPlayer || !file) return 0;
  const int id = m_poPlayer->Load(file, 0, nullptr, layer, 0);
  if (CKD_ZFlashFile* movie = id ? m_poPlayer->GetFlashFile(id) : nullptr) movie->SetDrawable(display);
  return id;
}

int32_t CKD_MenuPlayerLink::LoadPage(const char* file, int32_t arg, KD_PFNViewFactory factory, bool display) {
  if (!m_poPlayer || !file) return 0;
  // A state's own factory makes the page's screen; null: the default one.
  const int id = m_poPlayer->Load(file, arg, factory, 0, 0);
  if (CKD_ZFlashFile* movie = id ? m_poPlayer->GetFlashFile(id) : nullptr) movie->SetDrawable(display);
  return id;
}

int32_t CKD_MenuPlayerLink::LoadPageWithText(const char* file, const char* arg, KD_PFNViewFactory factory,
                                             bool display) {
  // The text has to be in place before LoadPage, because the page picks it up while it opens. A
  // null arg opens the page without a text.
  KD_SetPageOpenText(arg);
  const int32_t id = LoadPage(file, 0, factory, display);
  // A page that did not take it leaves nothing for the next one.
  KD_SetPageOpenText(nullptr);
  return id;
}

void CKD_MenuPlayerLink::Unload(int32_t id) {
  if (m_poPlayer && id > 0) m_poPlayer->Unload(id);
}

int32_t CKD_MenuPlayerLink::LoadInMemory(const char* file) {
  return m_poPlayer && file ? m_poPlayer->LoadInMemory(file, false) : 0;
}

void CKD_MenuPlayerLink::UnloadFromMemory(int32_t id) {
  if (m_poPlayer && id > 0) m_poPlayer->UnloadFromMemory(id);
}

// The jump is queued on the movie as an action rather than made at once. Movie and label are
// checked before the action is created, so none is left without a queue to go to.
void CKD_MenuPlayerLink::GotoFrameLabel(int32_t id, const char* label) {
  CKD_ZFlashFile* movie = m_poPlayer && id > 0 ? m_poPlayer->GetFlashFile(id) : nullptr;
  if (!movie || !label) return;
  CKD_ZActionGoToLabel* go = m_poPlayer->GetFactory().NewGoToLabelAction(nullptr);
  if (!go) return;
  go->SetLabel(label);
  movie->QueueAction(go);
}

// SetBackgroundPage hands the interface's constant straight to the player, so the two separately
// declared values must agree or background pages would land on another layer.
static_assert(IKD_MenuPlayer::kBackgroundLayer == ZBackgroundLayer::kLayer,
              "the flow's background layer is the player's");

void CKD_MenuPlayerLink::SetBackgroundPage(int32_t id) {
  // Background pages lie under every other page: loaded on their layer,
  // they keep it.
  if (CKD_ZFlashFile* movie = m_poPlayer && id > 0 ? m_poPlayer->GetFlashFile(id) : nullptr)
    movie->SetLayer(kBackgroundLayer, movie->GetPlacement());
}

int32_t CKD_MenuPlayerLink::LoadLibrary(const char* name) {
  CKD_ZGfxLibMng* libraries = m_poPlayer ? m_poPlayer->GetGfxLibMng() : nullptr;
  if (!libraries || !name) return 0;
  // One name can yield several player handles, so the whole list is stored under a single number.
  // Numbers start at 1, which leaves 0 free to mean that nothing was loaded.
  CKD_ZHandleGfxLibList handles = libraries->LoadLibrary(name, true);
  if (handles.count == 0) return 0;
  const int32_t handle = m_iNextLibrary++;
  m_oLibraries.emplace(handle, handles);
  return handle;
}

// An unknown or already unloaded handle is ignored. Handles count upwards and are not given out
// again after the erase, so an old one does not reach a library loaded later.
void CKD_MenuPlayerLink::UnloadLibrary(int32_t handle) {
  auto found = m_oLibraries.find(handle);
  if (found == m_oLibraries.end()) return;
  if (m_poPlayer && m_poPlayer->GetGfxLibMng()) m_poPlayer->GetGfxLibMng()->UnloadLibrary(found->second);
  m_oLibraries.erase(found);
}

// Hashes the name and looks for a sprite with that id in each library stored under the handle. The
// caller owns one reference to the result and gives it back through ReleaseTexture.
void* CKD_MenuPlayerLink::GetLibraryTexture(int32_t handle, const char* name) {
  auto found = m_oLibraries.find(handle);
  CKD_ZGfxLibMng* libraries = m_poPlayer ? m_poPlayer->GetGfxLibMng() : nullptr;
  if (found == m_oLibraries.end() || !libraries || !name) return nullptr;
  const uint32_t id = CKD_ZID::Compute(name);
  for (int i = 0; i < found->second.count; ++i) {
    const SKD_ZGfxLib* library = libraries->GetLibrary(found->second.items[i].slot);
    // The slot may be empty or hold a different library by now, so the id kept in the handle must
    // match before its sprites are read.
    if (!library || library->id != found->second.items[i].id) continue;
    for (uint32_t s = 0; s < library->spriteCount; ++s) {
      ORV::ITexture* texture = library->sprites[s].texture;
      if (library->sprites[s].id != id || !texture) continue;
      // This reference belongs to the caller, so unloading the library does not take away the one
      // it holds.
      texture->AddRef();
      return texture;
    }
  }
  return nullptr;
}

void CKD_MenuPlayerLink::ReleaseTexture(void* texture) {
  if (texture) static_cast<ORV::ITexture*>(texture)->Release();
}

void CKD_MenuPlayerLink::SetInputEnabled(int32_t id, bool enabled) {
  if (CKD_ZFlashFile* movie = m_poPlayer && id > 0 ? m_poPlayer->GetFlashFile(id) : nullptr)
    movie->SetInputEnabled(enabled);
}

// The table pointer serves only as a key and is not read. Saving again under the same table reuses
// its state object, so the newer save goes into the same place and one restore ends both.
void CKD_MenuPlayerLink::SaveViewsState(void* table, int32_t flags) {
  if (!m_poPlayer || !table) return;
  CKD_ZViewsState*& state = m_oViewsStates[table];
  if (!state) state = ORV::GMemNew<CKD_ZViewsState>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (state) m_poPlayer->SaveViewsState(state, nullptr, flags);
}

void CKD_MenuPlayerLink::RestoreViewsState(void* table) {
  auto found = m_oViewsStates.find(table);
  if (found == m_oViewsStates.end()) return;
  // A saved state serves once: it is deleted and its entry erased even when there is no player to
  // restore it to. A second restore for the same table does nothing until the next save.
  if (m_poPlayer && found->second) m_poPlayer->RestoreViewsState(found->second);
  ORV::GMemDelete(ORV::gmem, found->second);
  m_oViewsStates.erase(found);
}

void* CKD_MenuPlayerLink::GetFont(const char* name) {
  return m_poPlayer && name ? m_poPlayer->GetFonts().GetFont(name) : nullptr;
}

// The pointer must be one that GetFont returned, since it is cast back to CKD_ZFont without a
// check. TextFits relies on the same rule.
void CKD_MenuPlayerLink::ReleaseFont(void* font) {
  if (font) static_cast<CKD_ZFont*>(font)->Release();
}

CKD_ZView* CKD_MenuPlayerLink::GetPageView(int32_t id) {
  CKD_ZFlashFile* movie = m_poPlayer && id > 0 ? m_poPlayer->GetFlashFile(id) : nullptr;
  return movie ? movie->GetView() : nullptr;
}

bool CKD_MenuPlayerLink::PostViewLabel(const char* label) { return CKD_ZView::PostGlobalLabel(nullptr, "", label); }

void CKD_MenuPlayerLink::SetEnabledOnlyDefPad(int32_t pad) {
  if (CKD_ZInputMng* input = m_poPlayer ? m_poPlayer->GetInputMng() : nullptr) input->SetEnabledOnlyDefPad(pad);
}

void CKD_MenuPlayerLink::RefreshPadActions() {
  if (CKD_ZInputMng* input = m_poPlayer ? m_poPlayer->GetInputMng() : nullptr) input->OnEvent(nullptr, 0, 0);
}

int32_t CKD_MenuPlayerLink::GetDialogModelCount() { return CKD_ZPlayerCfg::GetDialogCount(); }

const SKD_DialogModel* CKD_MenuPlayerLink::GetDialogModel(int32_t index) {
  const SKD_ZDialogModel* m = CKD_ZPlayerCfg::GetDialog(index);
  constexpr int32_t kSlots = static_cast<int32_t>(sizeof m_aoDialogModels / sizeof m_aoDialogModels[0]);
  // The views live in a fixed array, so an index of 20 or more answers null even if the options
  // hold such a model.
  if (!m || index >= kSlots) return nullptr;
  // A view of the options' model; its texts stay where the options keep them.
  SKD_DialogModel& d = m_aoDialogModels[index];
  // Only pointers to the texts are copied, and the view is refilled on each call for its index. A
  // caller that keeps the result sees those later changes.
  d.m_szName = m->name;
  d.m_iButtons = m->buttons;
  d.m_szStartLabel = m->startLabel;
  d.m_iExitAnimation = m->exitAnimation;
  d.m_szMainText = m->mainText;
  d.m_szTitle = m->title;
  d.m_szSubTitle = m->subTitle;
  d.m_iKind = m->attrib;
  d.m_szButtonPrefix = m->buttonPrefix;
  const struct {
    SKD_DialogModel::SBox* box;
    const SKD_ZDialogField* field;
  } boxes[] = {{&d.m_oTitleBox, &m->titleField}, {&d.m_oSubTitleBox, &m->subTitleField}, {&d.m_oMessageBox, &m->mainField}};
  for (const auto& b : boxes) {
    // An empty font name becomes null, so readers have one test for a box without a font.
    b.box->m_szFont = b.field->font[0] ? b.field->font : nullptr;
    b.box->m_fWidth = b.field->width;
    b.box->m_fHeight = b.field->height;
  }
  return &d;
}

bool CKD_MenuPlayerLink::TextFits(const CKD_ZTextEntry& text, void* font, float width, float height) {
  const char16_t* string = m_poPlayer ? text.GetString(m_poPlayer) : nullptr;
  // An empty or unresolved text fits whatever the box, so this test comes before the font and size
  // checks, which answer false.
  if (!string || !string[0]) return true;
  if (!font || width <= 0.0f || height <= 0.0f) return false;
  // The length is capped at 4096, so a text of 5000 characters is judged by its first 4096.
  int length = 0;
  while (string[length] && length < 4096) ++length;
  SKD_ZTextRect rect;
  SKD_ZTextBox box;
  box.x1 = width;
  box.y1 = height;
  return CKD_ZRenderString::Compute(&rect, string, length, static_cast<const CKD_ZFont*>(font), box,
                                    CKD_ZRenderString::kVTop, CKD_ZRenderString::kHLeft);
}

bool CKD_MenuPlayerLink::GetText(const CKD_ZTextEntry& text, char16_t* out, uint32_t capacity) {
  // With room for at least the terminator, the buffer is emptied first, so a failed lookup leaves
  // an empty string rather than old contents.
  if (!out || !capacity) return false;
  out[0] = 0;
  const char16_t* string = m_poPlayer ? text.GetString(m_poPlayer) : nullptr;
  if (!string) return false;
  uint32_t n = 0;
  // One place is kept for the terminator: a capacity of 4 turns "Menu" into "Men". A shortened
  // text still counts as success.
  for (; string[n] && n + 1 < capacity; ++n) out[n] = string[n];
  out[n] = 0;
  return true;
}
