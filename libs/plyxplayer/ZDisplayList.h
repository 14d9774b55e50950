// CKD_ZDisplayList: the objects a movie has on stage. It keeps two complete
// trees of placed objects, one per buffer of the player's render-sync job:
// the update side changes the tree of buffer (index + 1) mod 2 while the
// render side reads the tree of buffer index, and at each synchronisation
// the new update tree is brought up to date from its twins (SyncBuffers).
// Each tree has a sibling list ordered by depth and a separate draw order.
// The display list also places the whole movie on the menu screen.
#pragma once

#include <atomic>
#include <cstdint>

#include "libs/plyxplayer/ZColorTransform.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"

class CKD_ZBinParser;
class CKD_ZCharacterMng;
class CKD_ZFlashFile;
class CKD_ZObjectFactory;
class CKD_ZPlacedObj;
struct SKD_ZAnchor;

class CKD_ZDisplayList {
 public:
  CKD_ZDisplayList(CKD_ZFlashFile* movie, CKD_ZCharacterMng* characters, CKD_ZObjectFactory* factory,
                   const std::atomic<int>* bufferIndex);
  ~CKD_ZDisplayList();
  CKD_ZDisplayList(const CKD_ZDisplayList&) = delete;
  CKD_ZDisplayList& operator=(const CKD_ZDisplayList&) = delete;

  int UpdateBuffer() const { return (m_pBufferIndex->load() + 1) & 1; }
  int RenderBuffer() const { return m_pBufferIndex->load() & 1; }
  CKD_ZPlacedObj** RootSlot(int buffer) { return &m_apRoots[buffer & 1]; }
  CKD_ZPlacedObj** DrawRootSlot(int buffer) { return &m_apRoots[2 + (buffer & 1)]; }
  CKD_ZPlacedObj* GetUpdateRoot() const { return m_apRoots[UpdateBuffer()]; }
  CKD_ZPlacedObj* GetRenderRoot() const { return m_apRoots[RenderBuffer()]; }

  // A new object from the player's pools (the navigation pool for buttons),
  // linked at depth under parent in the given buffer's tree; null when no
  // object could be had.
  CKD_ZPlacedObj* NewObject(uint16_t depth, CKD_ZPlacedObj* parent, int buffer, bool navigation);
  // Removes the object (and its children) and gives it back to its pool.
  void FreeObject(CKD_ZPlacedObj* object);
  // The first object at depth among parent's children (or the top level of
  // the update tree).
  CKD_ZPlacedObj* FindAtDepth(CKD_ZPlacedObj* parent, uint16_t depth) const;
  // Breadth-first, case-sensitive, over the update tree.
  CKD_ZPlacedObj* FindByName(const char* name) const;

  // The movie frame's step of the update tree (Frame(1 / rate) on every
  // visible top-level object), and the commit of world matrices and colours.
  void Step(float dt);
  void CommitFrame();
  void ClearUpdateTree();
  void ClearBuffers();
  void SyncBuffers();
  // Render side: the render tree in draw order through the 2D world (the
  // background quad first). The second pass skips objects named "NS_".
  void Draw(float dt, bool secondPass);
  // A sibling list in draw order with its masks: a mask clips the objects
  // after it up to its clip depth.
  static void DrawSiblings(CKD_ZPlacedObj* first, float dt, bool secondPass);

  void SetAlignment(float ax, float ay);
  void SetPosition(float x, float y);
  void SetAlpha(int16_t alpha);
  // The stage size from the movie header, with the scale of the six legacy
  // 640-wide sizes.
  void SetMovieSize(float width, float height);
  void SetBackgroundColor(uint32_t argb);
  // A page laid over another movie leaves out its stage background.
  void SetDrawBackground(bool draw) { m_bBackgroundQuad = draw; }
  bool DrawsBackground() const { return m_bBackgroundQuad; }
  void SetVisible(bool visible) { m_bVisible = visible; }
  bool IsVisible() const { return m_bVisible; }
  void SetAnchor(const SKD_ZAnchor* anchor) { m_poAnchor = anchor; }
  void SetStaticTexts(bool on) { m_bStaticTexts = on; }
  bool HasStaticTexts() const { return m_bStaticTexts; }

  const ORV::GMatrix& GetWorldMatrix() const { return m_oWorldMatrix; }
  const SKD_ZColorTransform& GetGlobalColor() const { return m_oGlobalColor; }
  bool IsGlobalColorEnabled() const { return m_bGlobalColorEnabled; }
  const ORV::GVector2& GetMovieSize() const { return m_vMovieSize; }
  const ORV::GVector2& GetPosition() const { return m_vPosition; }
  const ORV::GVector2& GetAlignmentOffset() const { return m_vAlignOffset; }
  uint32_t GetCornerColor(int i) const { return m_auCornerColor[i & 3]; }
  const ORV::GVector2& GetCorner(int i) const { return m_avCorner[i & 3]; }

  void SetParser(CKD_ZBinParser* parser) { m_poParser = parser; }
  CKD_ZBinParser* GetParser() const { return m_poParser; }
  CKD_ZCharacterMng* GetCharacterMng() const { return m_poCharacters; }
  CKD_ZFlashFile* GetMovie() const { return m_poMovie; }
  CKD_ZObjectFactory* GetFactory() const { return m_poFactory; }
  const std::atomic<int>* GetBufferIndexPointer() const { return m_pBufferIndex; }

  // The menu screen the movies are laid on (1280 x 720, or 960 x 720 on a
  // 4:3 display); process-wide, set by the game shell.
  static void SetMenuScreenSize(float width, float height);
  static ORV::GVector2 GetMenuScreenSize();

 private:
  void UpdateWorld();
  void MarkAllWorldDirty(bool matrix, bool color);
  void SyncLevel(CKD_ZPlacedObj* staleParent, CKD_ZPlacedObj** staleHead, CKD_ZPlacedObj* latestFirst);

  bool m_bVisible = true;
  bool m_bBackgroundQuad = true;
  ORV::GVector2 m_vMovieSize{0, 0};
  ORV::GVector2 m_vPosition{0, 0};
  ORV::GVector2 m_vAlignOffset{0, 0};
  ORV::GVector2 m_vAlignment{0, 0};
  const std::atomic<int>* m_pBufferIndex;
  CKD_ZPlacedObj* m_apRoots[4] = {nullptr, nullptr, nullptr, nullptr};
  CKD_ZCharacterMng* m_poCharacters;
  CKD_ZFlashFile* m_poMovie;
  ORV::GMatrix m_oPlacement{ORV::IdentityFlag};  // the legacy sizes' scale
  ORV::GMatrix m_oWorldMatrix{ORV::IdentityFlag};
  const SKD_ZAnchor* m_poAnchor = nullptr;
  ORV::GMatrix m_oAnchorMatrix{ORV::IdentityFlag};
  ORV::GVector2 m_avCorner[4] = {{0, 0}, {0, 720}, {1280, 0}, {1280, 720}};
  ORV::GVector2 m_avCornerUv[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  uint32_t m_auCornerColor[4] = {0, 0, 0, 0};
  SKD_ZColorTransform m_oGlobalColor;
  bool m_bGlobalColorEnabled = false;
  bool m_bStaticTexts = false;
  CKD_ZBinParser* m_poParser = nullptr;
  CKD_ZObjectFactory* m_poFactory;
};
