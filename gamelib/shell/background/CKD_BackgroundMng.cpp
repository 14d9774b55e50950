/*
 * Drives the four background layers as one unit and registers itself with the 2D manager as their
 * drawable. Activate switches layers on by mask, Suspend releases them all, and GetState and
 * SetState copy the configuration out and back. Of the layers, only the picture is drawn from
 * Draw, and only the movie reacts to Pause and Resume. Suspend clears the movie and picture names,
 * so a state to be restored has to be saved before it.
 */
#include "gamelib/shell/background/CKD_BackgroundMng.h"

#include <cstdio>

#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"

// Leaves the 2D manager before the object goes; otherwise the manager would keep a pointer to a
// dead drawable.
CKD_BackgroundMng::~CKD_BackgroundMng() {
  if (m_bActive) Suspend();
}

void CKD_BackgroundMng::Activate(uint32_t layers) {
  if (layers & eLayer_Page) m_oPage.Activate(this);
  if (layers & eLayer_Video) m_oVideo.Init(this);
  if (layers & eLayer_Picture) m_oPicture.Activate(this);
  if (layers & eLayer_3D) m_o3D.Activate(this);
  // Registered once, however many calls add layers; a mask of 0 registers without touching a
  // layer.
  if (!m_bActive) Shell::Neighbours().menu2D->AddDrawable(this, 1, 0);
  m_bActive = true;
  m_bPaused = false;
}

void CKD_BackgroundMng::Suspend() {
  m_oPage.Release();
  m_oVideo.Release();
  m_oPicture.Release();
  m_o3D.Release();
  if (m_bActive) Shell::Neighbours().menu2D->RemoveDrawable(this);
  m_bActive = false;
}

// Starts from the defaults, so nothing of an earlier save remains in the record. The owners and
// the current background are copied as plain pointers and must outlive it.
void CKD_BackgroundMng::GetState(SKD_BackgroundConfig* c) {
  if (!c) return;
  *c = SKD_BackgroundConfig{};
  c->m_pCurrentBackground = m_poCurrentBackground;
  c->video.enabled = m_oVideo.IsAllocated();
  c->video.owner = m_oVideo.GetOwner();
  std::snprintf(c->video.name, sizeof c->video.name, "%s", m_oVideo.GetName());
  c->video.loop = m_oVideo.GetLoop();
  c->video.width = m_oVideo.GetWidth();
  c->video.height = m_oVideo.GetHeight();
  c->video.option = m_oVideo.m_uOption;
  c->picture.enabled = m_oPicture.IsActive();
  c->picture.owner = m_oPicture.GetOwner();
  std::snprintf(c->picture.name, sizeof c->picture.name, "%s", m_oPicture.GetName());
  c->picture.width = m_oPicture.m_iWidth;
  c->picture.height = m_oPicture.m_iHeight;
  c->picture.option = m_oPicture.m_uOption;
  c->layer3D.enabled = m_o3D.IsActive();
  c->layer3D.owner = m_o3D.GetOwner();
  c->layer3D.mode = m_o3D.m_iMode;
  c->layer3D.option = m_o3D.m_uOption;
  c->page.enabled = m_oPage.IsActive();
  c->page.owner = m_oPage.GetOwner();
  std::snprintf(c->page.file, sizeof c->page.file, "%s", m_oPage.GetRequestedFile());
  c->page.keepCached = m_oPage.GetKeepCached();
}

// Switches on the layers the record has enabled and leaves the others as they are; releasing those
// is Suspend's work. The movie is only named here, and starts when Play is called on it.
void CKD_BackgroundMng::SetState(const SKD_BackgroundConfig& c) {
  if (c.video.enabled || c.picture.enabled || c.layer3D.enabled || c.page.enabled) Activate(0);
  m_poCurrentBackground = c.m_pCurrentBackground;
  if (c.video.enabled) {
    m_oVideo.Init(c.video.owner);
    m_oVideo.m_uOption = c.video.option;
    m_oVideo.SetVideo(c.video.name, c.video.loop, c.video.width, c.video.height);
  }
  if (c.picture.enabled) {
    m_oPicture.m_iWidth = c.picture.width;
    m_oPicture.m_iHeight = c.picture.height;
    m_oPicture.m_uOption = c.picture.option;
    // Before Activate, because loading a different picture releases the old one, and that clears
    // the layer's active flag.
    m_oPicture.SetPicture(c.picture.name);
    m_oPicture.Activate(c.picture.owner);
  }
  if (c.layer3D.enabled) {
    m_o3D.m_uOption = c.layer3D.option;
    m_o3D.m_iMode = c.layer3D.mode;
    m_o3D.Activate(c.layer3D.owner);
  }
  if (c.page.enabled) {
    // Before Activate, which loads whatever page is requested at that moment.
    m_oPage.SetRequest(c.page.file, c.page.keepCached);
    m_oPage.Activate(c.page.owner);
  }
}

void CKD_BackgroundMng::Pause() {
  if (m_bActive && m_bPaused)
    Shell::Report("CKD_BackgroundMng::Pause", "The pause state has been already set!! (should be a big error!)");
  if (!m_bPaused) {
    m_oVideo.Pause();
    m_bPaused = true;
  }
}

void CKD_BackgroundMng::Resume() {
  if (m_bActive && !m_bPaused)
    Shell::Report("CKD_BackgroundMng::Pause", "The pause state has been already unset!! (should be a big error!)");
  if (m_bPaused) {
    m_oVideo.Resume();
    m_bPaused = false;
  }
}

void CKD_BackgroundMng::Update(float frameTime) {
  if (m_bActive) m_fFrameTime = frameTime;
}

// True means the manager's own flags allowed drawing; DrawQuads may still have had no picture to
// show.
bool CKD_BackgroundMng::Draw(float) {
  if (!m_bActive || !m_bDrawPicture) return false;
  m_oPicture.DrawQuads();
  return true;
}
