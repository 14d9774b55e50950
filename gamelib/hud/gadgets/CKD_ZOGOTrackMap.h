// CKD_ZOGOTrackMap ("MOV_map"): the rotating radar map of the race
// overprint. A window into the track's map texture, centred on the
// player's bike and turned with its heading, with a dot for each other
// rider inside the window and one for the player in the centre. The update
// side works the geometry out into a double buffer; the draw object draws
// the read copy with the map and dot pictures on the render thread.
//
// The map file "Data\Maps\<map>.map" (an ini file, section "TrackMap")
// gives the world-to-map transform; a missing or damaged file leaves the
// identity. The telemetry page points the map at a recorded lap sample
// instead of the bike (SetTelemetryCursor).
#pragma once

#include <cstdint>

#include "gamelib/hud/gadgets/CKD_HudListener.h"
#include "gamelib/hud/gadgets/SKD_ZOGOTrackMapData.h"
#include "gamelib/menus/gadgets/CKD_ZOGOImage.h"
#include "libs/plyxplayer/ZCallbackInterface.h"
#include "libs/plyxplayer/ZMTDataTemplate.h"
#include "orv/GMatrix.h"

class CKD_ZFlashFile;
class IKD_HudVehicle;
struct SKD_ZGfxSprite;

// Where the map stands on a recorded lap: its position and its unit
// heading, both in world space.
struct SKD_HudTelemetryCursor {
  ORV::GVector3 position{0.0f, 0.0f, 0.0f};
  ORV::GVector3 tangent{0.0f, 0.0f, 1.0f};
};

struct SKD_ZOGOTrackMapRecord {
  ORV::GMatrix transform{ORV::IdentityFlag};
  bool bestFit = false;
  float trackWidth = 0.0f;
  float rotation = 0.0f;
  int32_t textureSize[2] = {256, 256};

  // Reads "TrackMap" of the ini text at path; false when the file cannot
  // be read (everything stays at its default). A "Transform" of fewer than
  // 16 numbers leaves the identity.
  bool Load(const char* path);
  bool LoadFromMemory(const void* data, size_t size);
};

class CKD_ZOGOTrackMap : public CKD_ZFrameInterface, public CKD_HudListener {
 public:
  static constexpr int kRiderRoom = 34;
  static constexpr int kRiderSlots = SKD_ZOGOTrackMapData::kRiderSlots;
  static constexpr float kBorder = 20.0f;
  static constexpr float kDotSize = 16.0f;
  static constexpr uint32_t kRiderDotColour = 0xFFFFFFFFu;
  static constexpr uint32_t kPlayerDotColour = 0xFF860912u;

  class CKD_ZOGOTrackMapBuffers : public TKD_ZMTDataTemplate<SKD_ZOGOTrackMapData> {
   public:
    SKD_ZOGOTrackMapData& GetWriteBufferCopied();
  };

  class CKD_ZOGO_TrackMapDraw : public CKD_ZDrawInterface, public CKD_HudListener {
   public:
    explicit CKD_ZOGO_TrackMapDraw(CKD_ZOGOTrackMap* owner);
    ~CKD_ZOGO_TrackMapDraw() override;
    bool PreDraw(float dt) override;
    void PostDraw(float) override {}
    // Takes the map and dot pictures of the movie (after its library was
    // added); gives them back when destroyed.
    void TakeSprites(CKD_ZFlashFile* movie, const char* mapName);
    void ReleaseSprites();
    uint8_t GetAlpha() const { return m_uAlpha; }

   protected:
    void OnOptionsChanged() override;

   private:
    CKD_ZOGOTrackMap* m_poOwner;
    CKD_ZFlashFile* m_poMovie = nullptr;
    SKD_ZGfxSprite* m_poMapSprite = nullptr;
    SKD_ZGfxSprite* m_poDotSprite = nullptr;
    uint8_t m_uAlpha = 255;
  };

  // Reads "Data\Maps\<mapName>.map"; null or empty map name: no file.
  explicit CKD_ZOGOTrackMap(const char* mapName);
  ~CKD_ZOGOTrackMap() override;

  void SetVehicle(const IKD_HudVehicle* vehicle, void* page);
  void ClearRiders();
  void SetTelemetryCursor(const SKD_HudTelemetryCursor* cursor) { m_poCursor = cursor; }

  bool Bind(CKD_ZPlacedObj* object) override;
  // The movie's pictures go back with the map clip's last object, while
  // the movie still exists.
  void OnObjectGone(CKD_ZPlacedObj* object) override;
  void OnBind() override;
  void OnFrame(float dt) override;
  IKD_ZInterfaceD* GetDrawInterface() override { return &m_oDraw; }

  const SKD_ZOGOTrackMapRecord& GetRecord() const { return m_oRecord; }
  SKD_ZOGOTrackMapRecord& Record() { return m_oRecord; }
  void RecomputeHeadingScale();
  float GetHeadingScale() const { return m_fHeadingScale; }
  const ORV::GVector3& GetHeading() const { return m_vHeading; }
  CKD_ZOGOTrackMapBuffers& Buffers() { return m_oBuffers; }
  CKD_ZOGOImage& Radar() { return m_oRadar; }
  int32_t GetRiderCount() const { return m_iRiderCount; }
  // Cos and sin of the window's turn last worked out.
  float GetCos() const { return m_fCos; }
  float GetSin() const { return m_fSin; }

 protected:
  void OnOptionsChanged() override;

 private:
  void ApplyOption();
  void MeasureWindow(CKD_ZPlacedObj* clip);
  void InitDotData(SKD_ZOGOTrackMapData& data);

  CKD_ZOGOImage m_oRadar{"IMG_sf_radar"};
  SKD_ZOGOTrackMapRecord m_oRecord;
  CKD_ZOGOTrackMapBuffers m_oBuffers;
  CKD_ZOGO_TrackMapDraw m_oDraw;
  char m_szMapName[64] = {};
  int32_t m_iRiderCount = 0;
  const IKD_HudVehicle* m_poVehicle = nullptr;
  void* m_poPage = nullptr;
  float m_fHeadingScale = 1.0f;
  float m_afBorder[2] = {kBorder, kBorder};
  float m_afWindow[2] = {0.0f, 0.0f};
  float m_afOffset[2] = {0.0f, 0.0f};
  float m_afScale[2] = {1.0f, 1.0f};
  float m_afOrigin[2] = {0.0f, 0.0f};
  const IKD_HudVehicle* m_apRiders[kRiderRoom] = {};
  bool m_bMeasured = false;
  const SKD_HudTelemetryCursor* m_poCursor = nullptr;
  ORV::GVector3 m_vHeading{0.0f, 1.0f, 0.0f};
  float m_fCos = 1.0f;
  float m_fSin = 0.0f;
};
