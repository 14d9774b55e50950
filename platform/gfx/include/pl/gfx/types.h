// Vocabulary of the graphics device layer.
//
// The renderer above this layer was written against a device with a fixed
// set of numeric codes (formats, pools, usages, render and sampler states,
// result codes). Those numbers are stored in files and data, so the layer
// keeps them exactly; the enumerators below carry their values explicitly.
//
// Conventions of the layer (whatever the backend):
//  - matrices are row-major and multiply row vectors (v * M); coordinates
//    are left-handed; clip-space depth runs from 0 to 1;
//  - texture and surface rows are stored top row first, and render targets
//    read back the same way (row 0 is the top of the image);
//  - a pixel's centre lies on integer coordinates of the viewport, the way
//    the data's offsets of half a pixel expect;
//  - packed vertex colours (DeclType::Color) are four bytes B, G, R, A.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pl/export.h"

namespace pl::gfx {

// ---------------------------------------------------------------- results
using Result = int32_t;

constexpr Result kOk = 0;
constexpr Result kFalse = 1;  // success without the requested answer (query not ready)
constexpr Result kErrFail = static_cast<Result>(0x80004005u);
constexpr Result kErrNotImplemented = static_cast<Result>(0x80004001u);
constexpr Result kErrOutOfMemory = static_cast<Result>(0x8007000Eu);
constexpr Result kErrInvalidArg = static_cast<Result>(0x80070057u);
constexpr Result kErrInvalidCall = static_cast<Result>(0x8876086Cu);
constexpr Result kErrNotAvailable = static_cast<Result>(0x8876017Cu);
constexpr Result kErrDeviceLost = static_cast<Result>(0x88760868u);
constexpr Result kErrDeviceNotReset = static_cast<Result>(0x88760869u);
constexpr Result kErrWasStillDrawing = static_cast<Result>(0x8876021Cu);
constexpr Result kErrInvalidData = static_cast<Result>(0x88760B59u);  // image or file contents refused

inline constexpr bool Succeeded(Result r) { return r >= 0; }
inline constexpr bool Failed(Result r) { return r < 0; }

// ---------------------------------------------------------------- formats
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
         (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

// Pixel formats. Names give the components from the most significant bit of
// a packed little-endian word: A8R8G8B8 is stored as the bytes B, G, R, A.
enum class Format : uint32_t {
  Unknown = 0,
  R8G8B8 = 20,
  A8R8G8B8 = 21,
  X8R8G8B8 = 22,
  R5G6B5 = 23,
  X1R5G5B5 = 24,
  A1R5G5B5 = 25,
  A4R4G4B4 = 26,
  R3G3B2 = 27,
  A8 = 28,
  A8R3G3B2 = 29,
  X4R4G4B4 = 30,
  A2B10G10R10 = 31,
  A8B8G8R8 = 32,
  X8B8G8R8 = 33,
  G16R16 = 34,
  A2R10G10B10 = 35,
  A16B16G16R16 = 36,
  A8P8 = 40,
  P8 = 41,
  L8 = 50,
  A8L8 = 51,
  A4L4 = 52,
  V8U8 = 60,
  L6V5U5 = 61,
  X8L8V8U8 = 62,
  Q8W8V8U8 = 63,
  V16U16 = 64,
  A2W10V10U10 = 67,
  D16Lockable = 70,
  D32 = 71,
  D15S1 = 73,
  D24S8 = 75,
  D24X8 = 77,
  D24X4S4 = 79,
  D16 = 80,
  L16 = 81,
  D32FLockable = 82,
  D24FS8 = 83,
  VertexData = 100,
  Index16 = 101,
  Index32 = 102,
  Q16W16V16U16 = 110,
  R16F = 111,
  G16R16F = 112,
  A16B16G16R16F = 113,
  R32F = 114,
  G32R32F = 115,
  A32B32G32R32F = 116,
  CxV8U8 = 117,
  DXT1 = MakeFourCC('D', 'X', 'T', '1'),
  DXT2 = MakeFourCC('D', 'X', 'T', '2'),
  DXT3 = MakeFourCC('D', 'X', 'T', '3'),
  DXT4 = MakeFourCC('D', 'X', 'T', '4'),
  DXT5 = MakeFourCC('D', 'X', 'T', '5'),
  YUY2 = MakeFourCC('Y', 'U', 'Y', '2'),
  UYVY = MakeFourCC('U', 'Y', 'V', 'Y'),
  R8G8_B8G8 = MakeFourCC('R', 'G', 'B', 'G'),
  G8R8_G8B8 = MakeFourCC('G', 'R', 'G', 'B'),
  YV12 = MakeFourCC('Y', 'V', '1', '2'),
  Multi2ARGB8 = MakeFourCC('M', 'E', 'T', '1'),
};

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };

// Usage bits of resources.
constexpr uint32_t kUsageRenderTarget = 0x1;
constexpr uint32_t kUsageDepthStencil = 0x2;
constexpr uint32_t kUsageWriteOnly = 0x8;
constexpr uint32_t kUsageDynamic = 0x200;
constexpr uint32_t kUsageAutoGenMipMap = 0x400;

enum class ResourceType : uint32_t {
  Surface = 1,
  Volume = 2,
  Texture = 3,
  VolumeTexture = 4,
  CubeTexture = 5,
  VertexBuffer = 6,
  IndexBuffer = 7,
};

// 0 none, 1 non-maskable, 2..16 samples.
using MultisampleType = uint32_t;

enum class CubeFace : uint32_t { PositiveX = 0, NegativeX = 1, PositiveY = 2, NegativeY = 3, PositiveZ = 4, NegativeZ = 5 };

// Lock flags.
constexpr uint32_t kLockReadOnly = 0x10;
constexpr uint32_t kLockNoSysLock = 0x800;
constexpr uint32_t kLockNoOverwrite = 0x1000;
constexpr uint32_t kLockDiscard = 0x2000;
constexpr uint32_t kLockDoNotWait = 0x4000;
constexpr uint32_t kLockNoDirtyUpdate = 0x8000;

// Clear flags.
constexpr uint32_t kClearTarget = 0x1;
constexpr uint32_t kClearZBuffer = 0x2;
constexpr uint32_t kClearStencil = 0x4;

// Colours are 32-bit A, R, G, B (alpha in the top byte).
using Color = uint32_t;
constexpr Color MakeArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}

// ---------------------------------------------------------------- states
enum class RenderState : uint32_t {
  ZEnable = 7,
  FillMode = 8,
  ShadeMode = 9,
  ZWriteEnable = 14,
  AlphaTestEnable = 15,
  LastPixel = 16,
  SrcBlend = 19,
  DestBlend = 20,
  CullMode = 22,
  ZFunc = 23,
  AlphaRef = 24,
  AlphaFunc = 25,
  DitherEnable = 26,
  AlphaBlendEnable = 27,
  FogEnable = 28,
  SpecularEnable = 29,
  FogColor = 34,
  FogTableMode = 35,
  FogStart = 36,
  FogEnd = 37,
  FogDensity = 38,
  RangeFogEnable = 48,
  StencilEnable = 52,
  StencilFail = 53,
  StencilZFail = 54,
  StencilPass = 55,
  StencilFunc = 56,
  StencilRef = 57,
  StencilMask = 58,
  StencilWriteMask = 59,
  TextureFactor = 60,
  Wrap0 = 128,
  Clipping = 136,
  Lighting = 137,
  Ambient = 139,
  FogVertexMode = 140,
  ColorVertex = 141,
  LocalViewer = 142,
  NormalizeNormals = 143,
  DiffuseMaterialSource = 145,
  SpecularMaterialSource = 146,
  AmbientMaterialSource = 147,
  EmissiveMaterialSource = 148,
  VertexBlend = 151,
  ClipPlaneEnable = 152,
  PointSize = 154,
  PointSizeMin = 155,
  PointSpriteEnable = 156,
  PointScaleEnable = 157,
  MultisampleAntialias = 161,
  MultisampleMask = 162,
  PointSizeMax = 166,
  IndexedVertexBlendEnable = 167,
  ColorWriteEnable = 168,
  TweenFactor = 170,
  BlendOp = 171,
  ScissorTestEnable = 174,
  SlopeScaleDepthBias = 175,
  AntialiasedLineEnable = 176,
  TwoSidedStencilMode = 185,
  CcwStencilFail = 186,
  CcwStencilZFail = 187,
  CcwStencilPass = 188,
  CcwStencilFunc = 189,
  ColorWriteEnable1 = 190,
  ColorWriteEnable2 = 191,
  ColorWriteEnable3 = 192,
  BlendFactor = 193,
  SrgbWriteEnable = 194,
  DepthBias = 195,
  SeparateAlphaBlendEnable = 206,
  SrcBlendAlpha = 207,
  DestBlendAlpha = 208,
  BlendOpAlpha = 209,
};
constexpr uint32_t kRenderStateCount = 210;  // render-state numbers lie below this

enum class CmpFunc : uint32_t { Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6, GreaterEqual = 7, Always = 8 };
enum class StencilOp : uint32_t { Keep = 1, Zero = 2, Replace = 3, IncrSat = 4, DecrSat = 5, Invert = 6, Incr = 7, Decr = 8 };
enum class FogMode : uint32_t { None = 0, Exp = 1, Exp2 = 2, Linear = 3 };
enum class BlendOp : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
enum class Cull : uint32_t { None = 1, CW = 2, CCW = 3 };
enum class FillMode : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
enum class ShadeMode : uint32_t { Flat = 1, Gouraud = 2, Phong = 3 };
enum class MaterialSource : uint32_t { Material = 0, Color1 = 1, Color2 = 2 };
enum class Blend : uint32_t {
  Zero = 1,
  One = 2,
  SrcColor = 3,
  InvSrcColor = 4,
  SrcAlpha = 5,
  InvSrcAlpha = 6,
  DestAlpha = 7,
  InvDestAlpha = 8,
  DestColor = 9,
  InvDestColor = 10,
  SrcAlphaSat = 11,
  BothSrcAlpha = 12,
  BothInvSrcAlpha = 13,
  BlendFactor = 14,
  InvBlendFactor = 15,
};
constexpr uint32_t kForceDword = 0x7FFFFFFF;  // "no value" filler of the enumerations

enum class SamplerState : uint32_t {
  AddressU = 1,
  AddressV = 2,
  AddressW = 3,
  BorderColor = 4,
  MagFilter = 5,
  MinFilter = 6,
  MipFilter = 7,
  MipMapLodBias = 8,
  MaxMipLevel = 9,
  MaxAnisotropy = 10,
  SrgbTexture = 11,
  ElementIndex = 12,
  DMapOffset = 13,
};
constexpr uint32_t kSamplerStateCount = 14;  // sampler-state numbers lie below this
constexpr uint32_t kMaxSamplers = 16;
constexpr uint32_t kMaxRenderTargets = 4;
constexpr uint32_t kMaxStreams = 16;

enum class TextureAddress : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };
enum class TextureFilter : uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3, PyramidalQuad = 6, GaussianQuad = 7 };

// Render-state defaults of a new or reset device.
PL_API uint32_t DefaultRenderState(RenderState state);
PL_API uint32_t DefaultSamplerState(SamplerState state);

// ---------------------------------------------------------------- geometry
enum class PrimitiveType : uint32_t { PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5, TriangleFan = 6 };

enum class DeclType : uint8_t {
  Float1 = 0,
  Float2 = 1,
  Float3 = 2,
  Float4 = 3,
  Color = 4,  // four bytes B, G, R, A, read as normalised (r, g, b, a)
  UByte4 = 5,
  Short2 = 6,
  Short4 = 7,
  UByte4N = 8,
  Short2N = 9,
  Short4N = 10,
  UShort2N = 11,
  UShort4N = 12,
  UDec3 = 13,
  Dec3N = 14,
  Float16_2 = 15,
  Float16_4 = 16,
  Unused = 17,
  Byte4 = 18,  // four signed bytes, not normalised (read as integers in floats)
};
// Whether a declaration may hold the type (everything but Unused).
inline constexpr bool IsDeclarableType(DeclType t) { return t < DeclType::Unused || t == DeclType::Byte4; }
enum class DeclMethod : uint8_t { Default = 0, PartialU = 1, PartialV = 2, CrossUV = 3, UV = 4, Lookup = 5, LookupPresampled = 6 };
enum class DeclUsage : uint8_t {
  Position = 0,
  BlendWeight = 1,
  BlendIndices = 2,
  Normal = 3,
  PSize = 4,
  TexCoord = 5,
  Tangent = 6,
  Binormal = 7,
  TessFactor = 8,
  PositionT = 9,
  Color = 10,
  Fog = 11,
  Depth = 12,
  Sample = 13,
};

struct VertexElement {
  uint16_t stream;
  uint16_t offset;
  DeclType type;
  DeclMethod method;
  DeclUsage usage;
  uint8_t usageIndex;
};
// The end marker of an element list.
constexpr VertexElement kDeclEnd = {0xFF, 0, DeclType::Unused, DeclMethod::Default, DeclUsage::Position, 0};
constexpr uint32_t kMaxVertexElements = 64;
inline bool IsDeclEnd(const VertexElement& e) { return e.stream == 0xFF; }
// Size in bytes of one element of the type (0 for Unused).
PL_API uint32_t DeclTypeSize(DeclType type);

// Stream frequency words.
constexpr uint32_t kStreamIndexedData = 0x40000000u;
constexpr uint32_t kStreamInstanceData = 0x80000000u;

// ---------------------------------------------------------------- records
struct Rect {
  int32_t left, top, right, bottom;
};
struct Box {
  uint32_t left, top, right, bottom, front, back;
};
struct Viewport {
  uint32_t x, y, width, height;
  float minZ, maxZ;
};
struct LockedRect {
  int32_t pitch;
  void* bits;
};
struct LockedBox {
  int32_t rowPitch;
  int32_t slicePitch;
  void* bits;
};
struct SurfaceDesc {
  Format format;
  ResourceType type;
  uint32_t usage;
  Pool pool;
  MultisampleType multiSampleType;
  uint32_t multiSampleQuality;
  uint32_t width;
  uint32_t height;
};
struct VolumeDesc {
  Format format;
  ResourceType type;
  uint32_t usage;
  Pool pool;
  uint32_t width;
  uint32_t height;
  uint32_t depth;
};
struct BufferDesc {
  Format format;  // VertexData, Index16 or Index32
  ResourceType type;
  uint32_t usage;
  Pool pool;
  uint32_t size;
};

// Row-major 4x4 matrix for row vectors: m[3] is the translation row.
struct Matrix {
  float m[4][4];
};
PL_API Matrix IdentityMatrix();
PL_API Matrix Multiply(const Matrix& a, const Matrix& b);  // a * b

struct PresentParams {
  uint32_t backBufferWidth = 0;   // 0 takes the window's client size (640 x 480 headless)
  uint32_t backBufferHeight = 0;
  Format backBufferFormat = Format::X8R8G8B8;
  uint32_t backBufferCount = 1;
  MultisampleType multiSampleType = 0;
  uint32_t multiSampleQuality = 0;
  uint32_t swapEffect = 1;
  void* window = nullptr;  // the layer's window, or null
  bool windowed = true;
  bool enableAutoDepthStencil = true;
  Format autoDepthStencilFormat = Format::D24S8;
  uint32_t flags = 0;
  uint32_t refreshRate = 0;
  uint32_t presentationInterval = 0;  // 0 or 1: wait for vertical sync; 0x80000000: immediate
};

// Query kinds.
enum class QueryType : uint32_t { Event = 8, Occlusion = 9 };
constexpr uint32_t kIssueEnd = 0x1;
constexpr uint32_t kIssueBegin = 0x2;
constexpr uint32_t kGetDataFlush = 0x1;

// Image file formats of the image codecs.
enum class ImageFileFormat : uint32_t { Bmp = 0, Jpg = 1, Tga = 2, Png = 3, Dds = 4, Ppm = 5, Dib = 6, Hdr = 7, Pfm = 8 };

// "Use the size, level count or filter the data gives" in the image functions.
constexpr uint32_t kDefault = 0xFFFFFFFFu;
constexpr uint32_t kDefaultNonPow2 = 0xFFFFFFFEu;
constexpr uint32_t kFromFile = 0xFFFFFFFDu;

}  // namespace pl::gfx
