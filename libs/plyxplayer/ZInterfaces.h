// The three faces a widget shows to the placed object it is bound to:
// IKD_ZInterfaceA hears the object's frames and its timeline's labels,
// IKD_ZInterfaceR binds and unbinds it (and offers newly placed objects to
// the interfaces below it), IKD_ZInterfaceD is asked around its drawing on
// the render side. CKD_ZCallbackInterface joins the first two; draw
// interfaces are separate objects that a callback interface hands out.
#pragma once

#include "orv/GrowableArray.h"

class CKD_ZCallbackInterface;
class CKD_ZPlacedObj;
class IKD_ZInterfaceD;

// The child interfaces of a widget, in the order they are asked.
using ZInterfaceList = ORV::CGrowableArray<CKD_ZCallbackInterface*>;

class IKD_ZInterfaceA {
 public:
  virtual ~IKD_ZInterfaceA() {}
  // The object's frame; the base passes it on to the child interfaces.
  virtual void OnFrame(float dt);
  // A label of the object's timeline; true when handled.
  virtual bool OnFrameLabel(const char* /*label*/) { return false; }
  virtual int OnHook3() { return 0; }
  virtual const ZInterfaceList* GetChildrenA() { return nullptr; }
  virtual void OnHook5() {}
  virtual bool OnHook6() { return false; }
  virtual bool WantsFrame() const = 0;
  virtual IKD_ZInterfaceD* GetDrawInterface() = 0;
};

class IKD_ZInterfaceR {
 public:
  virtual ~IKD_ZInterfaceR() {}
  virtual CKD_ZPlacedObj* GetPlacedObj() const = 0;
  virtual bool Bind(CKD_ZPlacedObj* object) = 0;
  virtual void Unbind() = 0;
  virtual void OnBind() = 0;
  virtual void OnUnbind() = 0;
  // A newly placed object below the bound one; true when taken.
  virtual bool OnPlaceObject(CKD_ZPlacedObj* /*object*/) { return false; }
  virtual const ZInterfaceList* GetChildren() { return nullptr; }
  virtual bool BindRecursive(CKD_ZPlacedObj* object);
  // The display list copied the bound object `from` to its twin `to` in
  // the other buffer: the widget holds that buffer's object from now on.
  virtual void OnTwinCopied(CKD_ZPlacedObj* /*from*/, CKD_ZPlacedObj* /*to*/) {}
  // The object leaves its tree: the widget forgets it in every buffer.
  virtual void OnObjectGone(CKD_ZPlacedObj* /*object*/) {}
};

// Draw callbacks: PreDraw false skips the object and its children.
class IKD_ZInterfaceD {
 public:
  virtual ~IKD_ZInterfaceD() {}
  virtual bool PreDraw(float dt) = 0;
  virtual void PostDraw(float dt) = 0;
  virtual IKD_ZInterfaceD* GetChildren() { return nullptr; }
  virtual IKD_ZInterfaceD* GetNext() { return nullptr; }
  // The draw interface learns its object per buffer from the binding.
  virtual void SetPlacedObj(int /*buffer*/, CKD_ZPlacedObj* /*object*/) {}
};
