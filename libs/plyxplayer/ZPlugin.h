// CKD_ZPlugin: a reusable piece of screen behaviour (a slider, a switch, a
// multi-state button) that a plug-in view calls with every call it gets.
// Each plug-in embeds a movie interface: named, it binds the object of that
// name (its owner binds it); unnamed, it hears every object the view is
// offered; named "UNUSED_INTERFACE", it matches nothing but still hears
// them. Plug-ins of one widget form a chain (Append), their interfaces too.
#pragma once

#include "libs/plyxplayer/ZCallbackInterface.h"

class CKD_ZPlugin;
class CKD_ZView;
struct SInputMessage;
struct SKD_ZPointerAction;
struct SKD_ZTransition;

// What a plug-in opens and closes with its screen.
class IKD_ZPluginBehaviour {
 public:
  virtual ~IKD_ZPluginBehaviour() {}
  virtual void Open() = 0;
  virtual void Close() = 0;
};

// The interface inside every plug-in: objects placed below its bound object
// go to the plug-in.
class CKD_ZPluginMovieInterface : public CKD_ZMovieInterface {
 public:
  explicit CKD_ZPluginMovieInterface(CKD_ZPlugin* owner) : m_poOwner(owner) {}
  bool OnPlaceObject(CKD_ZPlacedObj* object) override;

 private:
  CKD_ZPlugin* m_poOwner;
};

class CKD_ZPlugin {
 public:
  static constexpr const char* kUnusedName = "UNUSED_INTERFACE";

  explicit CKD_ZPlugin(const char* name = nullptr);
  virtual ~CKD_ZPlugin();
  CKD_ZPlugin(const CKD_ZPlugin&) = delete;
  CKD_ZPlugin& operator=(const CKD_ZPlugin&) = delete;

  virtual CKD_ZPlacedObj* GetPlacedObj() { return m_oInterface.GetPlacedObj(); }
  virtual void Open();
  virtual void Close();
  virtual void OnFrameLabel(const char* /*label*/) {}
  virtual void Update(float /*dt*/) {}
  // An unnamed interface offers the object down its chain.
  virtual bool ViewRegisterObj(CKD_ZPlacedObj* object);
  virtual bool OnInput(const SInputMessage* /*message*/) { return true; }
  // A click on an object the focus never rests on (CKD_ZView::OnPointerPress).
  virtual bool OnPointerPress(const CKD_ZPlacedObj* /*object*/, SKD_ZPointerAction* /*action*/) { return false; }
  // The pointer over an object (CKD_ZView::OnPointerOver): a plug-in that
  // says nothing leaves it to what a click on the object would focus.
  virtual bool OnPointerOver(const CKD_ZPlacedObj* /*object*/, CKD_ZPlacedObj** /*focus*/) { return false; }
  // A wheel's notch (CKD_ZView::OnPointerWheel).
  virtual bool OnPointerWheel(bool /*away*/, uint8_t* /*action*/) { return false; }
  virtual int OnTransition(SKD_ZTransition* /*transition*/) { return -1; }
  virtual bool IsReady() { return true; }

  void Append(CKD_ZPlugin* plugin);
  bool BindObject(CKD_ZPlacedObj* object);
  void MarkInterfaceUnused() { m_oInterface.SetName(kUnusedName); }
  // From this plug-in back along its chain, the first bound object.
  CKD_ZPlacedObj* FindPlacedObj();
  void SetBehaviour(IKD_ZPluginBehaviour* behaviour) { m_poBehaviour = behaviour; }
  // The plug-in's two "on" flags (both set at construction): screens switch
  // a plug-in's input off with either; input widgets take nothing while
  // one is clear.
  void SetOnFlag(int which, bool on) { (which == 0 ? m_bFlagA : m_bFlagB) = on; }
  bool IsOn() const { return m_bFlagA && m_bFlagB; }

  CKD_ZPluginMovieInterface& GetInterface() { return m_oInterface; }
  CKD_ZView* GetView() const { return m_poView; }
  CKD_ZPlugin* GetNextInChain() const { return m_poChainNext; }
  CKD_ZPlugin* GetNextInView() const { return m_poViewNext; }

 private:
  friend class CKD_ZPluginView;

  IKD_ZPluginBehaviour* m_poBehaviour = nullptr;
  CKD_ZPluginMovieInterface m_oInterface;
  CKD_ZView* m_poView = nullptr;
  bool m_bFlagA = true, m_bFlagB = true;
  CKD_ZPlugin* m_poChainNext = nullptr;
  CKD_ZPlugin* m_poChainPrev = nullptr;
  CKD_ZPlugin* m_poViewNext = nullptr;
};
