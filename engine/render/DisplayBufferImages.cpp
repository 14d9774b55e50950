// The memory-image walks of display buffers and depth-stencil surfaces. An
// image keeps their description (size, format, multisample type, flags,
// attributes, id; a display buffer also its type, swap-chain index and
// back-buffer number); the device surface behind them is never imaged and
// is made again when the object is loaded, as after a device reset. The
// sizes a surface is made at come from the image, so a size no device
// could make is a damaged image.
#include "engine/render/DX9DisplayBuffer.h"
#include "engine/render/RenderDevice.h"
#include "orv/ClassIds.h"
#include "orv/GArchive.h"
#include "orv/SerializationRegistry.h"

namespace ORV {

namespace {

constexpr unsigned kDisplayBufferImageSize = 120;
constexpr unsigned kDepthStencilImageSize = 104;
// The largest target side the engine asks for (back buffers, shadow maps);
// a larger one in an image is damage, not a request to honour.
constexpr uint32_t kMaxImageSurfaceSize = 8192;

void WalkSurfaceAttributes(GArchive& archive, unsigned offset, uint32_t* attributes) {
  for (unsigned i = 0; i < TEXATTR_COUNT; ++i) archive.Plain(offset + 4 * i, attributes[i]);
}

}  // namespace

unsigned CDX9DisplayBuffer::Serialize(GArchive& archive) {
  Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return kDisplayBufferImageSize;
  const bool loading = archive.IsLoading();
  archive.Blank(8);
  archive.Blank(12);
  int32_t implicit = m_iImplicitIndex, type = m_eType, format = m_eFormat, multisample = m_eMultisample;
  uint32_t width = m_uWidth, height = m_uHeight, backBuffer = m_uBackBufferIndex, flags = m_uFlags;
  uint32_t attributes[TEXATTR_COUNT];
  std::memcpy(attributes, m_auAttributes, sizeof attributes);
  archive.Plain(16, implicit);
  archive.Plain(20, width);
  archive.Plain(24, height);
  archive.Plain(28, type);
  archive.Plain(32, backBuffer);
  archive.Plain(36, format);
  archive.Plain(40, multisample);
  archive.Plain(44, flags);
  WalkSurfaceAttributes(archive, 48, attributes);
  archive.Blank(100);
  archive.Member(104, m_oId);
  if (!loading || archive.WalkFailed()) return kDisplayBufferImageSize;
  if (width > kMaxImageSurfaceSize || height > kMaxImageSurfaceSize) {
    archive.FailWalk();
    return kDisplayBufferImageSize;
  }
  Uninitialize();
  std::memcpy(m_auAttributes, attributes, sizeof attributes);
  const auto bufferType = static_cast<eDISPLAYBUFFER_TYPE>(type);
  if (implicit >= 0 && g_pFirstHardwareRenderDevice &&
      InitializeImplicit(bufferType, static_cast<unsigned>(implicit), backBuffer, g_pFirstHardwareRenderDevice) ==
          TEXRESULT_SUCCESS)
    return kDisplayBufferImageSize;
  // No device, or a chain that is not the device's: the buffer keeps its
  // description without a surface.
  m_iImplicitIndex = implicit;
  m_uWidth = width;
  m_uHeight = height;
  m_eType = bufferType;
  m_uBackBufferIndex = backBuffer;
  m_eFormat = static_cast<eTEXTUREFORMAT>(format);
  m_eMultisample = static_cast<eMultisampleType>(multisample);
  m_uFlags = flags;
  return kDisplayBufferImageSize;
}

unsigned CDX9DepthStencil::Serialize(GArchive& archive) {
  Object::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return kDepthStencilImageSize;
  const bool loading = archive.IsLoading();
  archive.Blank(8);
  int32_t format = m_eFormat, multisample = m_eMultisample;
  uint32_t width = m_uWidth, height = m_uHeight, flags = m_uFlags;
  uint32_t attributes[TEXATTR_COUNT];
  std::memcpy(attributes, m_auAttributes, sizeof attributes);
  archive.Plain(12, width);
  archive.Plain(16, height);
  archive.Plain(20, format);
  archive.Plain(24, multisample);
  archive.Plain(28, flags);
  WalkSurfaceAttributes(archive, 32, attributes);
  archive.Blank(84);
  archive.Member(88, m_oId);
  if (!loading || archive.WalkFailed()) return kDepthStencilImageSize;
  if (width > kMaxImageSurfaceSize || height > kMaxImageSurfaceSize) {
    archive.FailWalk();
    return kDepthStencilImageSize;
  }
  Uninitialize();
  std::memcpy(m_auAttributes, attributes, sizeof attributes);
  const auto engineFormat = static_cast<eTEXTUREFORMAT>(format);
  const auto samples = static_cast<eMultisampleType>(multisample);
  eTEXTURERESULT made = TEXRESULT_FAILURE;
  if (flags & TEXFLAG_DEVICESURFACE)
    made = Initialize(g_pFirstHardwareRenderDevice);
  else if (width && height)
    made = Initialize(width, height, 0, engineFormat, samples, nullptr);
  if (made == TEXRESULT_SUCCESS) return kDepthStencilImageSize;
  m_uWidth = width;
  m_uHeight = height;
  m_eFormat = engineFormat;
  m_eMultisample = samples;
  m_uFlags = flags;
  return kDepthStencilImageSize;
}

void RegisterSurfaceImageClasses() {
  CSerializationRegistry* registry = CSerializationRegistry::GetInstance();
  if (!registry) return;
  registry->Register(ClassId::CDX9DisplayBuffer, kDisplayBufferImageSize,
                     []() -> Object* { return CDX9DisplayBuffer::Create(); });
  registry->Register(ClassId::CDX9DepthStencil, kDepthStencilImageSize,
                     []() -> Object* { return CDX9DepthStencil::Create(); });
}

}  // namespace ORV
