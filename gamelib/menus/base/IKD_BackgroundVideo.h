// IKD_BackgroundVideo: the video the menus' background plays (a track's
// intro before a weekend, the attract loop), as pages that wait on it see
// it. The shell registers its one instance; without one no video plays.
#pragma once

class IKD_BackgroundVideo {
 public:
  virtual ~IKD_BackgroundVideo() {}
  virtual bool IsPlaying() = 0;

  static IKD_BackgroundVideo* Instance() { return s_poInstance; }
  static void SetInstance(IKD_BackgroundVideo* video) { s_poInstance = video; }

 private:
  static inline IKD_BackgroundVideo* s_poInstance = nullptr;
};
