// CKD_ZPlacedObj: one instance of a character on a movie's stage, at one
// depth of its timeline, with its placement matrix, colour transform,
// visibility, activity, instance name and its own children (a sprite's
// instances). Every object lives in one of the display list's two trees;
// its twin is the corresponding object of the other tree. World matrices
// and colours are recomputed lazily, and MarkDirty tells the twin
// synchronisation which objects and subtrees changed since the last one.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZColorTransform.h"
#include "orv/GMatrix.h"

class CKD_ZCharacter;
class CKD_ZDisplayList;
class CKD_ZGfxText;
class CKD_ZTextEntry;
class IKD_ZInterfaceA;
class IKD_ZInterfaceD;
class IKD_ZInterfaceR;
struct SKD_ZSpriteState;

// An anchor: a matrix, a depth value and a colour transform applied last.
struct SKD_ZAnchor {
  ORV::GMatrix matrix{ORV::IdentityFlag};
  float depth = 0.0f;
  SKD_ZColorTransform color;
};

// The options an instance name carries in front ("TL_", "PC_", "O_", "HIDE_").
struct SKD_ZNameOptions {
  uint8_t verticalAlign = 0;    // 1 top, 2 bottom
  uint8_t horizontalAlign = 0;  // 1 left, 2 right
  uint8_t layerMask = 255;
  uint8_t placementOptions = 0;  // 0x08 "O_", 0x10 "NS_"
  bool hidden = false;

  static SKD_ZNameOptions Parse(const char* name);
};

class CKD_ZPlacedObj {
 public:
  // First flag byte.
  enum : uint8_t {
    kNeedsUpdate = 0x01,
    kDraws = 0x02,
    kHasPostFrame = 0x04,
    kMatrixSet = 0x08,
    kColorSet = 0x10,
    kWorldColorNotIdentity = 0x20,
    kWorldMatrixDirty = 0x40,
    kWorldColorDirty = 0x80,
  };
  // Second flag byte.
  enum : uint8_t {
    kMask = 0x02,
    kInitialised = 0x04,
    kOptionO = 0x08,
    kOptionNS = 0x10,
    kEffectiveVisible = 0x20,
    kEffectiveActive = 0x40,
  };

  // Linked at its depth under parent (or at the top of buffer's tree).
  CKD_ZPlacedObj(uint16_t depth, CKD_ZPlacedObj* parent, CKD_ZDisplayList* list, uint8_t buffer);
  virtual ~CKD_ZPlacedObj();
  CKD_ZPlacedObj(const CKD_ZPlacedObj&) = delete;
  CKD_ZPlacedObj& operator=(const CKD_ZPlacedObj&) = delete;

  virtual CKD_ZPlacedObj* FindByName(const char* name);
  // The first match exactly `level` generations below this object (0: itself).
  CKD_ZPlacedObj* FindByNameAtLevel(const char* name, int level);
  int Height() const;
  virtual void Reuse();
  virtual void SetName(const char* name);
  // Unbinds, drops the children, unlinks from both lists and the twin and
  // lets the character and the sprite state go; the display list then
  // gives the object back to its pool.
  virtual void Remove();
  virtual void Frame(float dt);
  virtual void Restart();
  virtual void PropagateVisible(bool parentVisible);
  virtual void RemoveChildren();
  virtual CKD_ZPlacedObj* CloneTwin(CKD_ZPlacedObj* newParent);
  virtual void CopyFromTwin();

  void Init();
  void SetVisible(bool visible);
  void SetActive(bool active);
  void SetMatrix(const ORV::GMatrix& matrix);
  void SetExtraMatrix(const ORV::GMatrix* matrix);
  void SetAnchor(const SKD_ZAnchor* anchor);
  void SetColorTransform(const SKD_ZColorTransform& color);
  void SetExternalColorTransform(const SKD_ZColorTransform* color);
  void SetTextMode(uint8_t mode) { m_uTextMode = mode; }
  // Texts (ZPlacedObjText.cpp): mode 1 (dynamic) makes the character's font
  // keep the glyphs of the given characters.
  void SetTextMode(uint8_t mode, const char16_t* characters);
  // A screen's own entry shown in place of the character's (null: the
  // character's); the entry must outlive the binding.
  void BindTextEntry(CKD_ZTextEntry* entry);
  CKD_ZTextEntry* GetTextEntry() const { return m_poTextEntry; }
  // The static text of the entry's current string is made ready.
  void AddPrecachedText(CKD_ZTextEntry* entry);
  CKD_ZGfxText* GetGfxText() const { return m_poGfxText; }
  void SetGfxText(CKD_ZGfxText* text) { m_poGfxText = text; }
  void SetRegisterInterface(IKD_ZInterfaceR* registerInterface);
  void ClearRegisterInterface() { m_poRegisterInterface = nullptr; }
  void SetDrawInterface(IKD_ZInterfaceD* drawInterface);
  void SetCallbackInterface(IKD_ZInterfaceA* callback) { m_poCallbackInterface = callback; }
  void SetFrameInterface(IKD_ZInterfaceA* frame) { m_poFrameInterface = frame; }
  IKD_ZInterfaceA* GetCallbackInterface() const { return m_poCallbackInterface; }
  IKD_ZInterfaceA* GetFrameInterface() const { return m_poFrameInterface; }
  IKD_ZInterfaceR* GetRegisterInterface() const { return m_poRegisterInterface; }
  IKD_ZInterfaceD* GetDrawInterface() const { return m_poDrawInterface; }
  // The draw pass of the render side (the display list walks the top level).
  void Draw(float dt, bool secondPass);
  void SetCharacter(uint16_t id);
  void ApplyNameOptions(const SKD_ZNameOptions& options, const char* name);
  void SetRatio(uint16_t ratio);
  void SetClipDepth(uint16_t clipDepth);
  void PostFrame();
  // Whether PostFrame has anything to do in this object's subtree.
  bool NeedsCommit() const;
  void MarkDirty();
  void UpdateWorldMatrix();
  void UpdateWorldColor();
  void SetSpriteState(SKD_ZSpriteState* state) { m_poSpriteState = state; }
  // The object's and its descendants' world values must be worked out again.
  void InvalidateWorldMatrix() { MarkWorldMatrixDirty(); }
  void InvalidateWorldColor() { MarkWorldColorDirty(); }
  CKD_ZPlacedObj** FirstChildSlot() { return &m_poFirstChild; }

  // Does a go after b in the draw order (anchors first, then depth)?
  static bool GoesAfter(const CKD_ZPlacedObj* a, const CKD_ZPlacedObj* b);

  // The process-wide layer mask (1, the PC bit, at start).
  static uint8_t GetGlobalLayerMask();
  static void SetGlobalLayerMask(uint8_t mask);

  CKD_ZCharacter* GetCharacter() const { return m_poCharacter; }
  uint16_t GetCharacterId() const { return m_uCharacterId; }
  uint16_t GetDepth() const { return m_uDepth; }
  uint8_t GetFlags() const { return m_uFlags; }
  uint8_t GetFlags2() const { return m_uFlags2; }
  bool IsVisible() const { return m_bVisible; }
  bool IsActive() const { return m_bActive; }
  bool IsEffectivelyVisible() const { return (m_uFlags2 & kEffectiveVisible) != 0; }
  bool IsEffectivelyActive() const { return (m_uFlags2 & kEffectiveActive) != 0; }
  bool IsInitialised() const { return (m_uFlags2 & kInitialised) != 0; }
  uint16_t GetRatio() const { return m_uRatio; }
  uint16_t GetClipDepth() const { return m_uClipDepth; }
  const ORV::GMatrix& GetMatrix() const { return m_oMatrix; }
  const ORV::GMatrix& GetWorldMatrix() const { return m_oWorldMatrix; }
  const SKD_ZColorTransform& GetColorTransform() const { return m_oColor; }
  const SKD_ZColorTransform& GetWorldColor() const { return m_oWorldColor; }
  uint8_t GetVerticalAlign() const { return m_uVerticalAlign; }
  uint8_t GetHorizontalAlign() const { return m_uHorizontalAlign; }
  uint8_t GetLayerMask() const { return m_uLayerMask; }
  uint8_t GetTextMode() const { return m_uTextMode; }
  const char* GetName() const { return m_pszName ? m_pszName : ""; }
  CKD_ZDisplayList* GetDisplayList() const { return m_poList; }
  CKD_ZPlacedObj* GetParent() const { return m_poParent; }
  CKD_ZPlacedObj* GetFirstChild() const { return m_poFirstChild; }
  CKD_ZPlacedObj* GetNextSibling() const { return m_poNext; }
  CKD_ZPlacedObj* GetPrevSibling() const { return m_poPrev; }
  CKD_ZPlacedObj* GetFirstDrawChild() const { return m_poFirstDrawChild; }
  CKD_ZPlacedObj* GetNextDraw() const { return m_poDrawNext; }
  CKD_ZPlacedObj* GetTwin() const { return m_poTwin; }
  uint8_t GetBuffer() const { return m_uBuffer; }
  bool IsChanged() const { return m_bChanged; }
  bool IsChildChanged() const { return m_bChildChanged; }
  SKD_ZSpriteState* GetSpriteState() const { return m_poSpriteState; }
  const SKD_ZAnchor* GetAnchor() const { return m_poAnchor; }
  bool FromNavigationPool() const { return m_bNavigationPool; }
  void SetFromNavigationPool(bool nav) { m_bNavigationPool = nav; }

 private:
  void LinkSibling();
  void LinkDraw();
  void UnlinkDraw();
  bool AssignName(const char* name);
  void MarkWorldMatrixDirty();
  void MarkWorldColorDirty();
  void RecomputeEffective();
  CKD_ZPlacedObj** SiblingHead();
  CKD_ZPlacedObj** DrawHead();

  CKD_ZCharacter* m_poCharacter = nullptr;
  uint16_t m_uCharacterId = 0;
  uint16_t m_uDepth;
  uint8_t m_uFlags = kWorldMatrixDirty | kWorldColorDirty;
  uint8_t m_uFlags2 = 0;
  bool m_bVisible = true;
  bool m_bActive = true;
  uint16_t m_uRatio = 0;
  uint16_t m_uClipDepth = 0;
  ORV::GMatrix m_oMatrix{ORV::IdentityFlag};
  ORV::GMatrix m_oWorldMatrix{ORV::IdentityFlag};
  SKD_ZColorTransform m_oColor;
  SKD_ZColorTransform m_oWorldColor;
  const ORV::GMatrix* m_poExtraMatrix = nullptr;
  const SKD_ZAnchor* m_poAnchor = nullptr;
  CKD_ZDisplayList* m_poList;
  const SKD_ZColorTransform* m_poExternalColor = nullptr;
  uint8_t m_uVerticalAlign = 0;
  uint8_t m_uHorizontalAlign = 0;
  uint8_t m_uLayerMask = 255;
  uint8_t m_uTextMode = 0;
  IKD_ZInterfaceA* m_poFrameInterface = nullptr;
  IKD_ZInterfaceA* m_poCallbackInterface = nullptr;
  IKD_ZInterfaceD* m_poDrawInterface = nullptr;
  IKD_ZInterfaceR* m_poRegisterInterface = nullptr;
  char* m_pszName = nullptr;
  CKD_ZPlacedObj* m_poParent;
  CKD_ZPlacedObj* m_poFirstChild = nullptr;
  CKD_ZPlacedObj* m_poNext = nullptr;
  CKD_ZPlacedObj* m_poPrev = nullptr;
  CKD_ZPlacedObj* m_poFirstDrawChild = nullptr;
  CKD_ZPlacedObj* m_poDrawNext = nullptr;
  CKD_ZPlacedObj* m_poDrawPrev = nullptr;
  CKD_ZPlacedObj* m_poTwin = nullptr;
  bool m_bChanged = false;
  bool m_bChildChanged = false;
  bool m_bNavigationPool = false;
  uint8_t m_uBuffer;
  SKD_ZSpriteState* m_poSpriteState = nullptr;
  CKD_ZTextEntry* m_poTextEntry = nullptr;
  CKD_ZGfxText* m_poGfxText = nullptr;
};
