// ORV::IWave and ORV::IWaveBank: a sound's wave (a sound-bank cue or a wave
// file) and the bank pair (".xwb" waves, ".xsb" cues) that holds many.
#pragma once

#include "orv/Object.h"
#include "orv/TString.h"

namespace ORV {

class IAllocator;
class CWaveDescriptor;
class CXWave;

// A 32-bit long makes this negative, while a 64-bit long holds it as 2147500037, so compare with
// the constant instead of testing the sign.
constexpr long kWaveFail = static_cast<long>(0x80004005);  // E_FAIL

// Abstract wave that CXAudioDevice::CreateWave hands out as a CXWave. CXSound::Initialize casts an
// IWave straight to CXWave without a check, so a wave meant for a sound must be a CXWave.
class ORV_API IWave : public Object {
 public:
  virtual long Open(const char* path, const CWaveDescriptor* descriptor, unsigned long flags, IAllocator* allocator) = 0;
  virtual long OpenFromMemory(const void* bytes, unsigned long size, const CWaveDescriptor* descriptor,
                              unsigned long flags, IAllocator* allocator) = 0;
  virtual long Close() = 0;
  virtual long Read(void* bytes, unsigned long size, unsigned long* read) = 0;
  virtual long Write(unsigned long size, const void* bytes, unsigned long* written) = 0;
  virtual unsigned long GetSize() = 0;
  virtual long ResetFile() = 0;
  virtual void SetName(const TString<char>& name) = 0;
  virtual const TString<char>& GetName() const = 0;
};

class ORV_API IWaveBank : public Object {
 public:
  virtual bool Open(const TString<char>& name, bool streaming) = 0;
  virtual bool Save(const TString<char>& name) = 0;
  virtual void Close() = 0;
  virtual bool AddWave(const TString<char>& name, IWave* wave) = 0;
  // Unlike the overload above, which takes a wave the caller already has, this one starts from a
  // path and returns the wave.
  virtual IWave* AddWave(const TString<char>& name, const TString<char>& path) = 0;
  virtual const CXWave* GetWave(int index) const = 0;
  virtual const CXWave* GetWave(const TString<char>& name) const = 0;
  virtual unsigned GetNumWaves() const = 0;
};

}  // namespace ORV
