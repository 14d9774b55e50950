// CKD_BackgroundFMV: the menu background's movie layer. It plays a movie
// from "movies\PC_ORV\PAL\" full screen through the engine's video player,
// letterboxed to keep the movie's shape, and gives the player back on the
// render side when it lets it go. A looping movie asked for again keeps
// playing; a movie that cannot be opened leaves the layer empty.
#pragma once

#include <cstdint>

class CKD_BackgroundMng;
class IKD_VideoPlayer;

// Where a movie of one shape lands on a screen of another, in normalised
// screen coordinates: bars left and right or top and bottom.
struct SKD_MovieRect {
  float x0, y0, x1, y1;
};
SKD_MovieRect KD_FitMovie(float movieWidth, float movieHeight, float screenWidth, float screenHeight);

class CKD_BackgroundFMV {
 public:
  static constexpr uint32_t kPlayerClassId = 0xF4E1974A;
  static constexpr unsigned kPathSize = 256;

  CKD_BackgroundFMV() = default;
  ~CKD_BackgroundFMV() { Release(); }
  CKD_BackgroundFMV(const CKD_BackgroundFMV&) = delete;
  CKD_BackgroundFMV& operator=(const CKD_BackgroundFMV&) = delete;

  void Init(CKD_BackgroundMng* owner);
  // A width or height of -1 means 640 by 480.
  void SetVideo(const char* name, bool loop, int32_t width, int32_t height);
  void Play();
  void Stop();
  void Pause();
  void Resume();
  // Stopped after it was played.
  bool HasFinished();
  // Opened and played, and neither stopped nor at its end (a paused movie
  // still runs).
  bool IsRunning();
  void Release();

  bool IsAllocated() const { return m_bAllocated; }
  bool IsPlaying() const { return m_bPlaying; }
  uint64_t GetHash() const { return m_uHash; }
  const char* GetName() const { return m_szName; }
  bool GetLoop() const { return m_bLoop; }
  int32_t GetWidth() const { return m_iWidth; }
  int32_t GetHeight() const { return m_iHeight; }
  CKD_BackgroundMng* GetOwner() const { return m_poOwner; }

  bool m_bStopOnPause = false;
  uint8_t m_uOption = 0;

 private:
  void ClearSettings();

  IKD_VideoPlayer* m_poPlayer = nullptr;
  bool m_bPlaying = false;
  uint64_t m_uHash = 0;
  bool m_bAllocated = false;
  bool m_bPaused = false;
  bool m_bStarted = false;  // played since it was last stopped
  CKD_BackgroundMng* m_poOwner = nullptr;
  char m_szName[kPathSize] = {};
  bool m_bLoop = false;
  int32_t m_iWidth = 640;
  int32_t m_iHeight = 480;
};
