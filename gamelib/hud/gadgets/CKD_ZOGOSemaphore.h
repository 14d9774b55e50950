// CKD_ZOGOSemaphore: a named placeholder through which a page finds one
// clip of its movie; no behaviour of its own.
#pragma once

#include "libs/plyxplayer/ZCallbackInterface.h"

class CKD_ZOGOSemaphore : public CKD_ZMovieInterface {
 public:
  explicit CKD_ZOGOSemaphore(const char* name) : CKD_ZMovieInterface(name) {}
};
