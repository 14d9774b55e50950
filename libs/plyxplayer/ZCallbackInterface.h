// CKD_ZCallbackInterface: a widget's handle on one named object of a movie.
// It carries the instance name it waits for; when the movie places an
// object of that name (letter case aside) the interface is bound to it,
// applies the visibility, activity and anchor wished for it, and from then
// on hears its frames and labels and may draw around it. It keeps the
// bound object per display-list buffer and works on the update buffer's.
// Interfaces of one widget form a chain (Link); CKD_ZMovieInterface and
// CKD_ZFrameInterface are the variants without frames and without drawing.
#pragma once

#include <atomic>
#include <cstdint>

#include "libs/plyxplayer/ZInterfaces.h"

class CKD_ZView;
struct SKD_ZAnchor;

class CKD_ZCallbackInterface : public IKD_ZInterfaceA, public IKD_ZInterfaceR {
 public:
  static constexpr unsigned kNameSize = 24;  // 23 characters and the zero

  CKD_ZCallbackInterface();
  // A name of 24 characters or more is refused whole (reported): the
  // interface stays unnamed rather than waiting for a cut name.
  explicit CKD_ZCallbackInterface(const char* name);
  ~CKD_ZCallbackInterface() override;
  CKD_ZCallbackInterface(const CKD_ZCallbackInterface&) = delete;
  CKD_ZCallbackInterface& operator=(const CKD_ZCallbackInterface&) = delete;

  // IKD_ZInterfaceA
  bool WantsFrame() const override { return true; }

  // IKD_ZInterfaceR
  CKD_ZPlacedObj* GetPlacedObj() const override;
  bool Bind(CKD_ZPlacedObj* object) override;
  void Unbind() override;
  void OnBind() override;
  void OnUnbind() override;
  // Its own OnPlaceObject, then the next interface of the chain.
  bool BindRecursive(CKD_ZPlacedObj* object) override;
  void OnTwinCopied(CKD_ZPlacedObj* from, CKD_ZPlacedObj* to) override;
  void OnObjectGone(CKD_ZPlacedObj* object) override;

  void SetName(const char* name);
  const char* GetName() const { return m_szName; }
  void SetVisible(bool visible);
  void SetActive(bool active);
  void SetAnchor(const SKD_ZAnchor* anchor);
  bool IsVisibleWish() const { return m_bVisible; }
  bool IsActiveWish() const { return m_bActive; }
  void SetNotifyView(bool notify) { m_bNotifyView = notify; }
  void SetWantsFrame(bool wants) { m_bWantsFrame = wants; }
  bool IsInitialised() const { return m_bInitialised; }
  CKD_ZView* GetView() const { return m_poView; }
  // The object of a given buffer (the render side's draw interfaces).
  CKD_ZPlacedObj* GetPlacedObj(int buffer) const { return m_apObject[buffer & 1]; }
  // Appends an interface at the end of this chain; unnamed ones on the way
  // take this member's name ("UNNAMED_MOVIE" when it has none).
  void Link(CKD_ZCallbackInterface* other);
  CKD_ZCallbackInterface* GetNextLinked() const { return m_poNext; }
  CKD_ZCallbackInterface* GetChainRoot() const { return m_poRoot ? m_poRoot : const_cast<CKD_ZCallbackInterface*>(this); }

 protected:
  int UpdateBuffer() const;

  const std::atomic<int>* m_pBufferIndex = nullptr;
  CKD_ZPlacedObj* m_apObject[2] = {nullptr, nullptr};
  CKD_ZView* m_poView = nullptr;
  char m_szName[kNameSize] = {0};
  bool m_bInitialised = false;
  bool m_bNotifyView = false;
  bool m_bVisible = true;
  bool m_bActive = true;
  const SKD_ZAnchor* m_poAnchor = nullptr;
  bool m_bWantsFrame = false;
  CKD_ZCallbackInterface* m_poNext = nullptr;
  CKD_ZCallbackInterface* m_poRoot = nullptr;
};

// An interface that only binds: no frame calls, nothing drawn.
class CKD_ZMovieInterface : public CKD_ZCallbackInterface {
 public:
  CKD_ZMovieInterface() = default;
  explicit CKD_ZMovieInterface(const char* name) : CKD_ZCallbackInterface(name) {}
  void OnFrame(float /*dt*/) override {}
  bool WantsFrame() const override { return false; }
  IKD_ZInterfaceD* GetDrawInterface() override { return nullptr; }
};

// An interface that hears frames and draws nothing; OnFrame is the user's.
class CKD_ZFrameInterface : public CKD_ZCallbackInterface {
 public:
  CKD_ZFrameInterface() = default;
  explicit CKD_ZFrameInterface(const char* name) : CKD_ZCallbackInterface(name) {}
  bool WantsFrame() const override { return true; }
  IKD_ZInterfaceD* GetDrawInterface() override { return nullptr; }
};

// A draw interface that knows its object per buffer; subclasses draw.
class CKD_ZDrawInterface : public IKD_ZInterfaceD {
 public:
  void SetPlacedObj(int buffer, CKD_ZPlacedObj* object) override { m_apObject[buffer & 1] = object; }
  CKD_ZPlacedObj* GetPlacedObj(int buffer) const { return m_apObject[buffer & 1]; }

 protected:
  CKD_ZPlacedObj* m_apObject[2] = {nullptr, nullptr};
};
