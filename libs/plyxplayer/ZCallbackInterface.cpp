/*
 * Matches placed objects to widget interfaces by name and keeps the pointers between the two in
 * step. An object arrives through BindRecursive, which offers it along a chain or a list of
 * children until one Bind accepts it. Bind picks the slot of the current update buffer, hooks
 * itself into the object and then applies the stored wishes. OnTwinCopied and OnObjectGone later
 * correct the slots when an object is copied to the other buffer or disappears.
 */
#include "libs/plyxplayer/ZCallbackInterface.h"

#include <cstring>

#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZStrings.h"
#include "libs/plyxplayer/ZView.h"
#include "orv/Report.h"

void IKD_ZInterfaceA::OnFrame(float dt) {
  if (const ZInterfaceList* children = GetChildrenA())
    for (unsigned i = 0; i < children->size(); ++i)
      if ((*children)[i]) (*children)[i]->OnFrame(dt);
}

// With a list of children, only their Bind is asked and the first to accept ends the search, so an
// empty list answers false. OnPlaceObject is the fallback for an interface that has no list at
// all.
bool IKD_ZInterfaceR::BindRecursive(CKD_ZPlacedObj* object) {
  const ZInterfaceList* children = GetChildren();
  if (!children) return OnPlaceObject(object);
  for (unsigned i = 0; i < children->size(); ++i)
    if ((*children)[i] && (*children)[i]->Bind(object)) return true;
  return false;
}

CKD_ZCallbackInterface::CKD_ZCallbackInterface() {}

CKD_ZCallbackInterface::CKD_ZCallbackInterface(const char* name) { SetName(name); }

CKD_ZCallbackInterface::~CKD_ZCallbackInterface() {
  // An object still bound must not call into a destroyed widget.
  for (CKD_ZPlacedObj* o : m_apObject) {
    if (!o) continue;
    // Each hook is compared before it is cleared, because the object may meanwhile have been given
    // another interface, whose hooks must survive.
    if (o->GetCallbackInterface() == this) o->SetCallbackInterface(nullptr);
    if (o->GetFrameInterface() == this) o->SetFrameInterface(nullptr);
    if (o->GetRegisterInterface() == this) o->ClearRegisterInterface();
  }
}

void CKD_ZCallbackInterface::SetName(const char* name) {
  if (!name) name = "";
  // The limit leaves room for the closing zero: 23 characters pass, 24 are refused. An empty name
  // makes Bind turn down all objects.
  if (std::strlen(name) >= kNameSize) {
    ORV::Report("CKD_ZCallbackInterface::SetName: the name \"%s\" is too long, the interface stays unnamed", name);
    name = "";
  }
  std::strncpy(m_szName, name, kNameSize - 1);
  m_szName[kNameSize - 1] = 0;
}

// The update buffer is the one the shared index does not point at: index 0 gives 1, index 1 gives
// 0. Without a display list the answer is fixed at 1.
int CKD_ZCallbackInterface::UpdateBuffer() const { return m_pBufferIndex ? ((m_pBufferIndex->load() + 1) & 1) : 1; }

CKD_ZPlacedObj* CKD_ZCallbackInterface::GetPlacedObj() const { return m_apObject[UpdateBuffer()]; }

bool CKD_ZCallbackInterface::Bind(CKD_ZPlacedObj* object) {
  if (!object || !m_szName[0] || !ZEqualNoCase(m_szName, object->GetName())) return false;
  CKD_ZDisplayList* list = object->GetDisplayList();
  // This must come before UpdateBuffer, which reads the index through this pointer to choose the
  // slot.
  m_pBufferIndex = list ? list->GetBufferIndexPointer() : nullptr;
  const int buffer = UpdateBuffer();
  CKD_ZPlacedObj* old = m_apObject[buffer];
  if (old == object) {
    ORV::Report("CKD_ZCallbackInterface::Bind: New CallbackObj is the same as the old one. It's not an error.");
    return true;
  }
  if (old) {
    ORV::Report("CKD_ZCallbackInterface::Bind: This object already handle a callback obj!");
    if (old->GetCallbackInterface() == this) old->SetCallbackInterface(nullptr);
    if (old->GetFrameInterface() == this) old->SetFrameInterface(nullptr);
  }
  object->SetCallbackInterface(this);
  // Either source is enough, so SetWantsFrame(true) turns frames on even for a subclass whose
  // WantsFrame answers false.
  if (WantsFrame() || m_bWantsFrame) object->SetFrameInterface(this);
  object->SetRegisterInterface(this);
  // The slot has to be filled before OnBind below, which fetches the object through GetPlacedObj.
  m_apObject[buffer] = object;
  CKD_ZFlashFile* movie = list ? list->GetMovie() : nullptr;
  m_poView = movie ? movie->GetView() : nullptr;
  if (IKD_ZInterfaceD* draw = GetDrawInterface()) {
    draw->SetPlacedObj(buffer, object);
    object->SetDrawInterface(draw);
  }
  // The whole chain gets the view, starting at its root, so members that have no object of their
  // own can reach it too.
  for (CKD_ZCallbackInterface* i = GetChainRoot(); i; i = i->m_poNext) i->m_poView = m_poView;
  object->SetVisible(m_bVisible);
  object->SetActive(m_bActive);
  object->SetAnchor(m_poAnchor);
  // OnBind runs once per initialised period: binding the object of the second buffer finds the
  // flag set and skips it until OnUnbind has cleared it.
  if (!m_bInitialised) OnBind();
  return true;
}

void CKD_ZCallbackInterface::Unbind() {
  // OnUnbind goes first, while GetPlacedObj can still return the object to an override.
  if (m_bInitialised) OnUnbind();
  const int buffer = UpdateBuffer();
  m_apObject[buffer] = nullptr;
  if (IKD_ZInterfaceD* draw = GetDrawInterface()) draw->SetPlacedObj(buffer, nullptr);
}

void CKD_ZCallbackInterface::OnBind() {
  m_bInitialised = true;
  if (m_bNotifyView && m_poView) m_poView->OnObjectBound(GetPlacedObj());
}

void CKD_ZCallbackInterface::OnUnbind() { m_bInitialised = false; }

bool CKD_ZCallbackInterface::BindRecursive(CKD_ZPlacedObj* object) {
  if (OnPlaceObject(object)) return true;
  if (!m_poNext) return false;
  return m_poNext->Bind(object) || m_poNext->BindRecursive(object);
}

// The wish is stored even when nothing is bound; Bind applies it to the object that arrives later.
// SetActive and SetAnchor work the same way.
void CKD_ZCallbackInterface::SetVisible(bool visible) {
  m_bVisible = visible;
  if (CKD_ZPlacedObj* o = GetPlacedObj()) o->SetVisible(visible);
}

void CKD_ZCallbackInterface::SetActive(bool active) {
  m_bActive = active;
  if (CKD_ZPlacedObj* o = GetPlacedObj()) o->SetActive(active);
}

void CKD_ZCallbackInterface::SetAnchor(const SKD_ZAnchor* anchor) {
  m_poAnchor = anchor;
  if (CKD_ZPlacedObj* o = GetPlacedObj()) o->SetAnchor(anchor);
}

void CKD_ZCallbackInterface::Link(CKD_ZCallbackInterface* other) {
  if (!other || other == this) return;
  CKD_ZCallbackInterface* root = GetChainRoot();
  CKD_ZCallbackInterface* last = this;
  while (last->m_poNext) {
    if (last->m_poNext == other) return;  // already in the chain
    last = last->m_poNext;
  }
  const char* name = m_szName[0] ? m_szName : "UNNAMED_MOVIE";
  // This names the members already behind this one; the new ones are named below, together with
  // their new root.
  for (CKD_ZCallbackInterface* i = m_poNext; i; i = i->m_poNext)
    if (!i->m_szName[0]) i->SetName(name);
  last->m_poNext = other;
  for (CKD_ZCallbackInterface* i = other; i; i = i->m_poNext) {
    i->m_poRoot = root;
    if (!i->m_szName[0]) i->SetName(name);
  }
}

void CKD_ZCallbackInterface::OnTwinCopied(CKD_ZPlacedObj* from, CKD_ZPlacedObj* to) {
  const int fromBuffer = from->GetBuffer() & 1;
  // A slot that no longer holds the source object belongs to another binding, so the copy is
  // ignored.
  if (m_apObject[fromBuffer] != from) return;
  m_apObject[to->GetBuffer() & 1] = to;
  if (IKD_ZInterfaceD* draw = GetDrawInterface()) draw->SetPlacedObj(to->GetBuffer(), to);
}

void CKD_ZCallbackInterface::OnObjectGone(CKD_ZPlacedObj* object) {
  for (int b = 0; b < 2; ++b) {
    if (m_apObject[b] != object) continue;
    m_apObject[b] = nullptr;
    if (IKD_ZInterfaceD* draw = GetDrawInterface()) draw->SetPlacedObj(b, nullptr);
  }
}
