/*
 * Ties a movie to one player view and feeds its image gadgets. InitWindow takes the player index
 * from the page context before the base opens, and CloseWindow puts it back to -1. PreFrame
 * answers from the render-side copy of the draw counter, so a change by EnableLayoutDraw shows
 * after the next synchronisation.
 */
#include "gamelib/hud/overprints/CKD_Layout.h"

#include "gamelib/hud/overprints/CKD_Layout_EnableDrawThreadsync.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "libs/plyxplayer/ZPlacedObj.h"

namespace {

bool LayoutNameIsGfx(const char* name) {
  static const char kPrefix[] = "img_gfx";
  for (int i = 0; i < 7; ++i) {
    char c = name[i];
    if (!c) return false;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

}  // namespace

CKD_Layout::CKD_Layout(CKD_ZFlashFile* movie) : CKD_RaceView(movie) {
  // The first layout makes the job that carries the counter to the render side.
  CKD_Layout_EnableDrawThreadsync::Instance();
}

CKD_Layout::~CKD_Layout() = default;

bool CKD_Layout::InitWindow(int initParameter) {
  m_iPlayerIndex = CKD_RacePageContext::Get().currentPlayerIndex;
  return CKD_RaceView::InitWindow(initParameter);
}

void CKD_Layout::CloseWindow() {
  m_iPlayerIndex = -1;
  CKD_RaceView::CloseWindow();
}

void CKD_Layout::Update(float dt) { UpdateWithGlobalLabelHidden(dt); }

bool CKD_Layout::PreFrame(float) { return CKD_Layout_EnableDrawThreadsync::GetRenderCopy() > 0; }

void CKD_Layout::ViewRegisterObj(CKD_ZPlacedObj* object) {
  if (object && LayoutNameIsGfx(object->GetName())) {
    // A gadget without a placed object is free. The first free one is tried; if it refuses the
    // object, or the pool is full, the object goes on to the base.
    for (CKD_ZOGOImage& image : m_aoImages) {
      if (image.GetPlacedObj()) continue;
      image.SetName(object->GetName());
      if (image.Bind(object)) return;
      break;
    }
  }
  CKD_RaceView::ViewRegisterObj(object);
}
