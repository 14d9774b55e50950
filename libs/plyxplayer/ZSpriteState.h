// SKD_ZSpriteDefinition and SKD_ZSpriteState: a sprite's timeline as the
// file defines it (frame count and its records, which stay in the movie's
// file buffer), and the run-time state of one placed instance of it, shared
// by the instance's two twins (one per display-list buffer). The state goes
// back to its pool when neither buffer holds an owner any more.
#pragma once

#include <atomic>
#include <cstdint>

class CKD_ZPlacedObj;

struct SKD_ZSpriteDefinition {
  uint16_t frameCount = 0;
  const uint8_t* firstRecord = nullptr;
  // One past the last byte of the sprite's records: the DefineSprite body's
  // end. The parser never reads a sprite record past it.
  const uint8_t* recordsEnd = nullptr;
};

struct SKD_ZSpriteState {
  static constexpr float kRestartTime = -0.01f;

  bool stopped = false;
  uint16_t frameCounter = 0;
  float frameTime = kRestartTime;
  SKD_ZSpriteDefinition definition;
  const char* ownerName = nullptr;
  CKD_ZPlacedObj* owner[2] = {nullptr, nullptr};
  const uint8_t* readPosition = nullptr;
  const std::atomic<int>* bufferIndex = nullptr;

  void SetStopped(bool stop) { stopped = stop; }
  // Back to the first frame, not stopped (the caller removes the children).
  void Restart() {
    frameCounter = 0;
    frameTime = kRestartTime;
    readPosition = definition.firstRecord;
    stopped = false;
  }
};
