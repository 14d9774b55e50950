/*
 * A plug-in view passes its calls to its plug-ins one after another, in the order they were added.
 * Two separate links join plug-ins: the chain made by Append groups the parts of one widget, while
 * the view's list, filled by AddPlugin, decides who is called. Notifications such as Update reach
 * the whole list, but questions such as OnInput or OnTransition stop at the first plug-in that
 * gives a deciding answer.
 */
#include "libs/plyxplayer/ZPlugin.h"

#include <cstring>

#include "libs/plyxplayer/ZPluginView.h"

bool CKD_ZPluginMovieInterface::OnPlaceObject(CKD_ZPlacedObj* object) {
  // Bound, or hearing everything while matching nothing.
  const bool listens = GetPlacedObj() || std::strcmp(GetName(), CKD_ZPlugin::kUnusedName) == 0;
  return listens && m_poOwner && m_poOwner->ViewRegisterObj(object);
}

CKD_ZPlugin::CKD_ZPlugin(const char* name) : m_oInterface(this) {
  if (name) m_oInterface.SetName(name);
}

CKD_ZPlugin::~CKD_ZPlugin() {}

void CKD_ZPlugin::Open() {
  if (m_poBehaviour) m_poBehaviour->Open();
}

void CKD_ZPlugin::Close() {
  if (m_poBehaviour) m_poBehaviour->Close();
}

bool CKD_ZPlugin::ViewRegisterObj(CKD_ZPlacedObj* object) {
  // A named interface declines here because its owner binds it through BindObject.
  return m_oInterface.GetName()[0] ? false : m_oInterface.BindRecursive(object);
}

// The plug-in goes after the last link, whichever member Append is called on. It must not already
// be in this chain, or the links would form a loop and the walk to the end would never finish.
void CKD_ZPlugin::Append(CKD_ZPlugin* plugin) {
  if (!plugin || plugin == this) return;
  CKD_ZPlugin* last = this;
  while (last->m_poChainNext) last = last->m_poChainNext;
  last->m_poChainNext = plugin;
  plugin->m_poChainPrev = last;
  m_oInterface.Link(&plugin->m_oInterface);
}

bool CKD_ZPlugin::BindObject(CKD_ZPlacedObj* object) {
  return m_oInterface.GetName()[0] && m_oInterface.Bind(object);
}

// The search only goes backwards: in a chain A, B, C, a call on B tries B, then A, and never C.
CKD_ZPlacedObj* CKD_ZPlugin::FindPlacedObj() {
  for (CKD_ZPlugin* p = this; p; p = p->m_poChainPrev)
    if (CKD_ZPlacedObj* o = p->GetPlacedObj()) return o;
  return nullptr;
}

void CKD_ZPluginView::AddPlugin(CKD_ZPlugin* plugin) {
  for (CKD_ZPlugin* p = plugin; p; p = p->m_poChainNext) {
    // A plug-in belongs to one view's list at a time, so adding a chain again only picks up the
    // members appended since.
    if (p->m_poView) continue;
    p->m_poView = this;
    p->m_poViewNext = nullptr;
    if (!m_poFirst) {
      m_poFirst = p;
      continue;
    }
    CKD_ZPlugin* last = m_poFirst;
    while (last->m_poViewNext) last = last->m_poViewNext;
    last->m_poViewNext = p;
  }
}

bool CKD_ZPluginView::InitWindow(int initParameter) {
  const bool result = CKD_ZView::InitWindow(initParameter);
  // Plug-ins open after the base view has been set up, and they open even when it reports failure.
  for (CKD_ZPlugin* p = m_poFirst; p; p = p->m_poViewNext) p->Open();
  return result;
}

void CKD_ZPluginView::CloseWindow() {
  for (CKD_ZPlugin* p = m_poFirst; p; p = p->m_poViewNext) p->Close();
}

void CKD_ZPluginView::OnFrameLabel(const char* label) {
  for (CKD_ZPlugin* p = m_poFirst; p; p = p->m_poViewNext) p->OnFrameLabel(label);
}

void CKD_ZPluginView::Update(float dt) {
  CKD_ZView::Update(dt);
  for (CKD_ZPlugin* p = m_poFirst; p; p = p->m_poViewNext) p->Update(dt);
}

void CKD_ZPluginView::ViewRegisterObj(CKD_ZPlacedObj* object) {
  for (CKD_ZPlugin* p = m_poFirst; p; p = p->m_poViewNext) {
    const char* name = p->GetInterface().GetName();
    bool taken = false;
    // Unused and unnamed interfaces are offered the object; one with any other name is skipped.
    // The first taker ends the search, and the base view gets only what nobody took.
    if (std::strcmp(name, CKD_ZPlugin::kUnusedName) == 0)
      taken = p->GetInterface().BindRecursive(object);
    else if (!name[0])
      taken = p->ViewRegisterObj(object);
    if (taken) return;
  }
  CKD_ZView::ViewRegisterObj(object);
}

// Here false is the answer that stops: the plug-ins after it do not see the message, and the
// caller gets false.
bool CKD_ZPluginView::OnInput(const SInputMessage* message) {
  for (CKD_ZPlugin* p = m_poFirst; p; p = p->m_poViewNext)
    if (!p->OnInput(message)) return false;
  return true;
}

bool CKD_ZPluginView::OnPointerPress(const CKD_ZPlacedObj* object, SKD_ZPointerAction* action) {
  for (CKD_ZPlugin* p = m_poFirst; p; p = p->m_poViewNext)
    if (p->OnPointerPress(object, action)) return true;
  return false;
}

bool CKD_ZPluginView::OnPointerOver(const CKD_ZPlacedObj* object, CKD_ZPlacedObj** focus) {
  for (CKD_ZPlugin* p = m_poFirst; p; p = p->m_poViewNext)
    if (p->OnPointerOver(object, focus)) return true;
  return CKD_ZView::OnPointerOver(object, focus);
}

bool CKD_ZPluginView::OnPointerWheel(bool away, uint8_t* action) {
  for (CKD_ZPlugin* p = m_poFirst; p; p = p->m_poViewNext)
    if (p->OnPointerWheel(away, action)) return true;
  return false;
}

int CKD_ZPluginView::OnTransition(SKD_ZTransition* transition) {
  for (CKD_ZPlugin* p = m_poFirst; p; p = p->m_poViewNext) {
    const int answer = p->OnTransition(transition);
    // -1 means no opinion; any other value, 0 included, is final.
    if (answer != -1) return answer;
  }
  return -1;
}

// One plug-in that is not ready holds back the whole view; a view without plug-ins is ready.
bool CKD_ZPluginView::IsReady() {
  for (CKD_ZPlugin* p = m_poFirst; p; p = p->m_poViewNext)
    if (!p->IsReady()) return false;
  return true;
}
