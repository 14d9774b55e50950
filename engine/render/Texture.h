// Texture interfaces and their vocabulary: every image the renderer hands to
// the graphics device is an ITexture (2d, cube and volume textures, display
// buffers, depth-stencil surfaces). The numbers of the enumerations are
// stored in archives and must not change.
#pragma once

#include <cstdint>

#include "orv/Manager.h"
#include "orv/Object.h"
#include "orv/ObjectId.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"
#include "orv/TString.h"

namespace pl::gfx {
class IBaseTexture;
class ISurface;
}  // namespace pl::gfx

namespace ORV {

class ArchiveStream;
class CRenderDevice;
class GMatrix;

enum eTEXTURETYPE : int32_t {
  eTEXTURETYPE_DISPLAYBUFFER = 0,
  eTEXTURETYPE_DEPTHSTENCIL = 1,
  eTEXTURETYPE_2D = 2,
  eTEXTURETYPE_CUBE = 4,
  eTEXTURETYPE_3D = 4,  // volume textures answer like cube textures
};

enum eTEXTUREFORMAT : int32_t {
  TEXFMT_UNKNOWN = 0,
  TEXFMT_R8G8B8 = 1,
  TEXFMT_A8R8G8B8 = 2,
  TEXFMT_X8R8G8B8 = 3,
  TEXFMT_R5G6B5 = 4,
  TEXFMT_X1R5G5B5 = 5,
  TEXFMT_A1R5G5B5 = 6,
  TEXFMT_A4R4G4B4 = 7,
  TEXFMT_R3G3B2 = 8,
  TEXFMT_A8 = 9,
  TEXFMT_A8R3G3B2 = 10,
  TEXFMT_X4R4G4B4 = 11,
  TEXFMT_A2B10G10R10 = 12,
  TEXFMT_A8B8G8R8 = 13,
  TEXFMT_X8B8G8R8 = 14,
  TEXFMT_G16R16 = 15,
  TEXFMT_A2R10G10B10 = 16,
  TEXFMT_A16B16G16R16 = 17,
  TEXFMT_A8P8 = 18,
  TEXFMT_P8 = 20,
  TEXFMT_L8 = 23,
  TEXFMT_L16 = 24,
  TEXFMT_A8L8 = 25,
  TEXFMT_A4L4 = 26,
  TEXFMT_R32F = 28,
  TEXFMT_D16_LOCKABLE = 31,
  TEXFMT_D32 = 32,
  TEXFMT_D15S1 = 33,
  TEXFMT_D24S8 = 34,
  TEXFMT_D24X8 = 35,
  TEXFMT_D24X4S4 = 36,
  TEXFMT_D32F_LOCKABLE = 37,
  TEXFMT_D24FS8 = 38,
  TEXFMT_D16 = 39,
};

// Where a texture lives: managed (a system copy survives device loss),
// default pool (lost with the device), system memory, dynamic (asked for;
// a texture then reports the pool it got).
enum eTEXTUREMEMPOOL : int32_t {
  TEXMEMPOOL_MANAGED = 0,
  TEXMEMPOOL_DEFAULT = 1,
  TEXMEMPOOL_SYSTEMMEM = 2,
  TEXMEMPOOL_DYNAMIC = 3,
};

// Creation flags (GetFlags).
constexpr uint32_t TEXFLAG_AUTOGENMIPMAP = 0x1;
constexpr uint32_t TEXFLAG_NODYNAMIC = 0x2;  // also set on buffers that cannot be read back
constexpr uint32_t TEXFLAG_RENDERTARGET = 0x4;
constexpr uint32_t TEXFLAG_OWNDEPTHSTENCIL = 0x1000000;
constexpr uint32_t TEXFLAG_DEVICESURFACE = 0x2000000;
constexpr uint32_t TEXFLAG_LOST = 0x4000000;
constexpr uint32_t TEXFLAG_RESOLVED = 0x8000000;

enum eTEXTURELOCK : int32_t { TEXLOCK_WRITE = 0, TEXLOCK_READONLY = 1, TEXLOCK_READWRITE = 2 };

struct SLockedRect {
  int32_t pitch;
  void* bits;
};

// The thirteen sampler attributes a texture carries (sampler states 1..13).
enum eTEXTUREATTRIBUTE : int32_t {
  TEXATTR_ADDRESSU = 0,
  TEXATTR_ADDRESSV = 1,
  TEXATTR_ADDRESSW = 2,
  TEXATTR_BORDERCOLOR = 3,
  TEXATTR_MAGFILTER = 4,
  TEXATTR_MINFILTER = 5,
  TEXATTR_MIPFILTER = 6,
  TEXATTR_MIPMAPLODBIAS = 7,
  TEXATTR_MAXMIPLEVEL = 8,
  TEXATTR_MAXANISOTROPY = 9,
  TEXATTR_SRGBTEXTURE = 10,
  TEXATTR_ELEMENTINDEX = 11,
  TEXATTR_DMAPOFFSET = 12,
};
constexpr unsigned TEXATTR_COUNT = 13;

enum eTEXTUREADDRESS : int32_t {
  TEXADDRESS_WRAP = 0,
  TEXADDRESS_MIRROR = 1,
  TEXADDRESS_CLAMP = 2,
  TEXADDRESS_BORDER = 3,
  TEXADDRESS_MIRRORONCE = 4,
};

enum eTEXTUREFILTER : int32_t {
  TEXFILTER_NONE = 0,
  TEXFILTER_POINT = 1,
  TEXFILTER_LINEAR = 2,
  TEXFILTER_ANISOTROPIC = 3,
  TEXFILTER_PYRAMIDALQUAD = 4,
  TEXFILTER_GAUSSIANQUAD = 5,
};

enum eMultisampleType : int32_t {
  MULTISAMPLE_NONE = 0,
  MULTISAMPLE_2_SAMPLES = 1,
  MULTISAMPLE_4_SAMPLES = 2,
  MULTISAMPLE_6_SAMPLES = 3,
};

// Accepted by the creation operations and not applied.
enum ePALETTEFORMAT : int32_t { PALETTEFORMAT_NONE = 0 };

enum eTEXTURERESULT : int32_t { TEXRESULT_SUCCESS = 1, TEXRESULT_FAILURE = -1 };

// 1: a back buffer that is rendered into; 0: a buffer that is neither
// rendered into nor read.
enum eDISPLAYBUFFER_TYPE : int32_t { DISPLAYBUFFER_NOTRENDERED = 0, DISPLAYBUFFER_BACKBUFFER = 1 };

// The default attributes: the device's sampler defaults.
ORV_API extern const uint32_t kDefaultTextureAttributes[TEXATTR_COUNT];

class ORV_API ITexture : public Object {
 public:
  ITexture() {}
  // Memory-image construction: installs the operations only.
  explicit ITexture(const GArchive& archive) : Object(const_cast<GArchive&>(archive)) {}
  ~ITexture() override;
  unsigned GetClassId() const override;
  // Stream-archive part: the base record of the class below, nothing more.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;

  virtual eTEXTURERESULT LockSurface(SLockedRect* rect, eTEXTURELOCK lock, unsigned a, unsigned b) = 0;
  virtual eTEXTURERESULT UnlockSurface(unsigned a, unsigned b) = 0;
  virtual void SetAttribute(eTEXTUREATTRIBUTE attribute, unsigned value) = 0;
  virtual void SetName(const TString<char>& name) = 0;
  virtual void SetCurrentRenderingSubTexture(unsigned index) = 0;
  virtual eTEXTURETYPE GetType() const = 0;
  virtual eTEXTUREFORMAT GetFormat() const = 0;
  virtual ePALETTEFORMAT GetPaletteFormat() const = 0;
  virtual eTEXTUREMEMPOOL GetMemPool() const = 0;
  virtual unsigned GetFlags() const = 0;
  virtual eMultisampleType GetMultisampleType() const = 0;
  virtual unsigned GetWidth(unsigned level) const = 0;
  virtual unsigned GetHeight(unsigned level) const = 0;
  virtual unsigned GetDepthBits() const = 0;
  virtual unsigned GetNumMipmapLevels() const = 0;
  virtual unsigned GetNumSubTextures() const = 0;
  virtual unsigned GetCurrentRenderingSubTexture() const = 0;
  virtual unsigned GetAttribute(eTEXTUREATTRIBUTE attribute) const = 0;
  virtual const TString<char>& DebugGetName() const = 0;
  virtual const CObjectId& GetId() const = 0;
  virtual pl::gfx::IBaseTexture* GetNativeTexture() const = 0;
  virtual pl::gfx::ISurface* GetNativeSurface(unsigned a, unsigned b) const = 0;
  virtual const uint32_t* GetNativeAttributes() const = 0;
  virtual void OnResetDevice(CRenderDevice* device) = 0;
  virtual void OnLostDevice(CRenderDevice* device) = 0;
  virtual void OnDestroyDevice(CRenderDevice* device) = 0;
  virtual void SetFlags(unsigned set, unsigned keep) = 0;
};

class ORV_API ITexture2d : public ITexture {
 public:
  ITexture2d() {}
  explicit ITexture2d(const GArchive& archive) : ITexture(archive) {}
  unsigned GetClassId() const override;
  // Stream-archive part: the base record of the class below, nothing more.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  virtual eTEXTURERESULT Initialize(unsigned width, unsigned height, unsigned mipLevels, eTEXTUREFORMAT format,
                                    ePALETTEFORMAT palette, eTEXTUREMEMPOOL pool, unsigned flags, unsigned,
                                    eMultisampleType multisample) = 0;
  virtual eTEXTURERESULT InitializeFromFile(const TString<char>& path, const TString<char>& name, unsigned mipLevels,
                                            eTEXTUREMEMPOOL pool, unsigned flags) = 0;
  virtual eTEXTURERESULT SaveToFile(const TString<char>& path) = 0;
  virtual void Uninitialize() = 0;
  virtual void GetPrivateData(void* data, unsigned* size) const = 0;
};

class ORV_API ICubeTexture : public ITexture {
 public:
  ICubeTexture() {}
  explicit ICubeTexture(const GArchive& archive) : ITexture(archive) {}
  unsigned GetClassId() const override;
  // Stream-archive part: the base record of the class below, nothing more.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  virtual eTEXTURERESULT Initialize(unsigned size, unsigned mipLevels, eTEXTUREFORMAT format, ePALETTEFORMAT palette,
                                    eTEXTUREMEMPOOL pool, unsigned flags, unsigned, eMultisampleType multisample) = 0;
  virtual eTEXTURERESULT InitializeFromFile(const TString<char>& path, const TString<char>& name, unsigned mipLevels,
                                            eTEXTUREMEMPOOL pool, unsigned flags) = 0;
  virtual void GetFaceViewMatrix(unsigned face, GMatrix& view) const = 0;
  virtual void Uninitialize() = 0;
  virtual void GetPrivateData(void* data, unsigned* size) const = 0;
};

class ORV_API ITexture3d : public ITexture {
 public:
  ITexture3d() {}
  explicit ITexture3d(const GArchive& archive) : ITexture(archive) {}
  unsigned GetClassId() const override;
  // Stream-archive part: the base record of the class below, nothing more.
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  virtual eTEXTURERESULT Initialize(unsigned width, unsigned height, unsigned depth, unsigned mipLevels,
                                    eTEXTUREFORMAT format, ePALETTEFORMAT palette, eTEXTUREMEMPOOL pool,
                                    unsigned flags, unsigned, eMultisampleType multisample) = 0;
  virtual eTEXTURERESULT InitializeFromFile(const TString<char>& path, const TString<char>& name, unsigned mipLevels,
                                            eTEXTUREMEMPOOL pool, unsigned flags) = 0;
  virtual void Uninitialize() = 0;
  virtual void GetPrivateData(void* data, unsigned* size) const = 0;
};

class ORV_API IDisplayBuffer : public ITexture {
 public:
  IDisplayBuffer() {}
  explicit IDisplayBuffer(const GArchive& archive) : ITexture(archive) {}
  virtual void Uninitialize() = 0;
  virtual eDISPLAYBUFFER_TYPE GetBufferType() const = 0;
};

class ORV_API IDepthStencil : public ITexture {
 public:
  IDepthStencil() {}
  explicit IDepthStencil(const GArchive& archive) : ITexture(archive) {}
  virtual eTEXTURERESULT Initialize(CRenderDevice* device) = 0;
  virtual eTEXTURERESULT Initialize(const ITexture* texture, eTEXTUREFORMAT format) = 0;
  virtual eTEXTURERESULT Initialize(unsigned width, unsigned height, unsigned, eTEXTUREFORMAT format,
                                    eMultisampleType multisample, CRenderDevice* device) = 0;
  virtual void Uninitialize() = 0;
  virtual unsigned GetDepthBufferBits() const = 0;
  virtual unsigned GetStencilBufferBits() const = 0;
};

// The engine's named list of texture objects (each entry holds one
// reference), stored in stream archives as a list of texture records, and
// the creation of texture objects by class id through TRegistry<ITexture>.
class ORV_API CTextureManager : public TManager<ITexture> {
 public:
  unsigned GetClassId() const;
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  SerializeResult Save(ArchiveStream& stream) const;
  // A new object (one reference), or null when the id is not registered or
  // the object cannot be made.
  static ITexture* Create(unsigned classId);
};

// The thirteen attributes as the texture classes keep them: device values.
// Set translates an engine value (addressing and filters), Get translates
// back (-1 for device values without an engine value); numbers above 12
// are ignored by Set and read as 0.
ORV_API void SetTextureAttribute(uint32_t* attributes, eTEXTUREATTRIBUTE attribute, unsigned value);
ORV_API unsigned GetTextureAttribute(const uint32_t* attributes, eTEXTUREATTRIBUTE attribute);

}  // namespace ORV
