// CKD_BackgroundMng: the background behind every menu page, made of up to
// four layers: a full-screen movie, a still picture drawn as a drawable of
// the menu 2D manager, a menu page of its own, and the "3D" layer that
// hides the in-race layouts while a menu is up. Its whole layer
// configuration can be saved and given back (GetState, SetState), which is
// how nested background states of the game flow cover one another and
// return the previous background. The application makes it and gives it the
// frame time every frame.
#pragma once

#include <cstdint>

#include "gamelib/shell/background/CKD_Background3D.h"
#include "gamelib/shell/background/CKD_BackgroundFMV.h"
#include "gamelib/shell/background/CKD_BackgroundPage.h"
#include "gamelib/shell/background/CKD_BackgroundPicture.h"
#include "gamelib/shell/background/IDrawable2D.h"

// A saved layer configuration. "Enabled" is the layer's allocated (video)
// or active flag when it was saved.
struct SKD_BackgroundConfig {
  void* m_pCurrentBackground = nullptr;
  struct {
    bool enabled = false;
    CKD_BackgroundMng* owner = nullptr;
    char name[CKD_BackgroundFMV::kPathSize] = {};
    bool loop = false;
    int32_t width = -1, height = -1;
    uint8_t option = 0;
  } video;
  struct {
    bool enabled = false;
    CKD_BackgroundMng* owner = nullptr;
    char name[CKD_BackgroundPicture::kNameSize] = {};
    int32_t width = 512, height = 448;
    uint8_t option = 1;
  } picture;
  struct {
    bool enabled = false;
    CKD_BackgroundMng* owner = nullptr;
    int32_t mode = 0;
    uint8_t option = 1;
  } layer3D;
  struct {
    bool enabled = false;
    CKD_BackgroundMng* owner = nullptr;
    char file[CKD_BackgroundPage::kFileSize] = {};
    bool keepCached = false;
  } page;
};

class CKD_BackgroundMng : public IDrawable2D {
 public:
  enum ELayer : uint32_t {
    eLayer_Video = 1u << 0,
    eLayer_Picture = 1u << 2,
    eLayer_3D = 1u << 3,
    eLayer_Page = 1u << 7
  };

  CKD_BackgroundMng() = default;
  ~CKD_BackgroundMng() override;

  // Activates the selected layers and registers with the 2D manager.
  void Activate(uint32_t layers);
  // Releases page, video, picture and 3D layer, in this order, and leaves the 2D manager.
  void Suspend();
  void GetState(SKD_BackgroundConfig* config);
  void SetState(const SKD_BackgroundConfig& config);
  void Pause();
  void Resume();
  void Update(float frameTime);
  bool Draw(float dt) override;

  bool IsActive() const { return m_bActive; }
  bool IsPaused() const { return m_bPaused; }
  float GetFrameTime() const { return m_fFrameTime; }

  CKD_BackgroundFMV m_oVideo;
  CKD_BackgroundPicture m_oPicture;
  CKD_Background3D m_o3D;
  void* m_poCurrentBackground = nullptr;  // the game flow's current background state
  CKD_BackgroundPage m_oPage;
  bool m_bDrawPicture = true;

 private:
  bool m_bActive = false;
  bool m_bPaused = false;
  float m_fFrameTime = 0.0f;
};
