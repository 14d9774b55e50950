// Where Devprobe reads the machine: the platform's adapter, mode and sound
// output lists. The enumeration classes take it as an interface so that
// tests can put a machine of their own making in its place.
#pragma once

#include <string>
#include <vector>

#include "devprobe/DevprobeExport.h"
#include "pl/audio/outputs.h"
#include "pl/gfx/adapters.h"

class DPB_API IDevprobeBackend {
 public:
  virtual ~IDevprobeBackend() = default;
  // Every graphics adapter; false when the graphics system cannot start.
  virtual bool ListAdapters(std::vector<pl::gfx::GLAdapter>* adapters) = 0;
  // The full-screen modes of the display the game will use.
  virtual bool ListModes(std::vector<pl::gfx::DisplayMode>* modes) = 0;
  // The sound outputs, default first; false when sound cannot start.
  virtual bool ListOutputs(std::vector<pl::audio::AudioOutput>* outputs) = 0;
  // Opens an output once and closes it again.
  virtual bool OpenOutput(const pl::audio::AudioOutput& output) = 0;
  // Why sound failed, in the sound system's words; empty when unknown.
  virtual std::string OutputError() { return std::string(); }
};

// The real machine.
DPB_API IDevprobeBackend& SystemDevprobeBackend();
