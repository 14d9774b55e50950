// The interface of an application object that drives the engine: a program
// creates and initialises the engine in Init, releases it in Shutdown, and
// may do work of its own in Idle.
#pragma once

#include <cstdint>

namespace ORV {

class IApplication {
 public:
  virtual ~IApplication() {}
  // 1 success, -1 failure.
  virtual int32_t Init() = 0;
  virtual int32_t Shutdown() = 0;
  virtual int32_t Idle() = 0;
};

}  // namespace ORV
