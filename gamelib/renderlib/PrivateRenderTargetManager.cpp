/*
 * Creates the render targets that the passes share, hands them out singly by id or as a set for
 * one pass, and clears them. One static manager holds them, reached through RenderTargetManager.
 * CreateTargets comes first and also queues a job that clears the targets at a synchronisation
 * point. GetTargets turns a pass's request into a set that holds references, and swaps the two
 * scene colours when a pass reads and writes the same kind, so it must be called once per pass and
 * in pass order. BindTargets then puts the set on the device.
 */
#include "gamelib/renderlib/PrivateRenderTargetManager.h"

#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/runtime/ThreadSync.h"
#include "orv/ClassIds.h"
#include "orv/GColor.h"
#include "orv/Memory.h"
#include "orv/Report.h"

namespace RenderLib {

namespace {

// Takes the new reference before dropping the old one, so storing the object a slot already holds
// cannot bring its count to zero.
template <class T>
void RtmSwapRef(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

template <class T>
void RtmRelease(T*& slot) {
  if (slot) slot->Release();
  slot = nullptr;
}

// Engine codes of the targets.
constexpr unsigned kRtmRenderTarget = ORV::TEXFLAG_RENDERTARGET;
constexpr unsigned kRtmRenderTargetMips = ORV::TEXFLAG_RENDERTARGET | ORV::TEXFLAG_AUTOGENMIPMAP;

// The caller owns the one reference of the texture it gets. When Initialize fails the new object
// is released here and the answer is null, so callers need only a null test; RtmDepth and RtmCube
// work the same way.
ORV::ITexture2d* RtmTexture2d(unsigned w, unsigned h, unsigned levels, ORV::eTEXTUREFORMAT format, unsigned usage) {
  ORV::ITexture* object = ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d);
  auto* texture = static_cast<ORV::ITexture2d*>(object);
  if (texture && texture->Initialize(w, h, levels, format, ORV::PALETTEFORMAT_NONE, ORV::TEXMEMPOOL_DEFAULT, usage, 0,
                                     ORV::MULTISAMPLE_NONE) != ORV::TEXRESULT_SUCCESS) {
    texture->Release();
    texture = nullptr;
  }
  return texture;
}

ORV::IDepthStencil* RtmDepth(unsigned w, unsigned h, ORV::eTEXTUREFORMAT format, ORV::CRenderDevice* device) {
  ORV::ITexture* object = ORV::CTextureManager::Create(ORV::ClassId::CDX9DepthStencil);
  auto* depth = static_cast<ORV::IDepthStencil*>(object);
  if (depth && depth->Initialize(w, h, 0, format, ORV::MULTISAMPLE_NONE, device) != ORV::TEXRESULT_SUCCESS) {
    depth->Release();
    depth = nullptr;
  }
  return depth;
}

ORV::ICubeTexture* RtmCube(unsigned edge) {
  ORV::ITexture* object = ORV::CTextureManager::Create(ORV::ClassId::CDX9CubeTexture);
  auto* cube = static_cast<ORV::ICubeTexture*>(object);
  if (cube && cube->Initialize(edge, 1, ORV::TEXFMT_A8R8G8B8, ORV::PALETTEFORMAT_NONE, ORV::TEXMEMPOOL_DEFAULT,
                               kRtmRenderTarget, 0, ORV::MULTISAMPLE_NONE) != ORV::TEXRESULT_SUCCESS) {
    cube->Release();
    cube = nullptr;
  }
  return cube;
}

// The one-shot job that clears every target at the first synchronisation
// after they were made.
class CClearRenderTargetsHelperSync : public ORV::ThreadSync {
 public:
  CClearRenderTargetsHelperSync(PrivateRenderTargetManager* manager, uint32_t first, uint32_t second)
      : ORV::ThreadSync(0, first, second), m_pManager(manager) {}
  void UpdateST() override {}
  void RenderST() override {}
  bool SynchronizeST() override { return SynchronizeMT(); }
  void UpdateMT() override {}
  void RenderMT() override {}
  bool SynchronizeMT() override {
    if (m_pManager) m_pManager->ClearAllRenderTargets();
    return true;
  }

 private:
  // Held without a reference. If the targets are released before the job runs,
  // ClearAllRenderTargets finds no engine and returns.
  PrivateRenderTargetManager* m_pManager;
};

const ORV::GColor kRtmBlack(0u);
const ORV::GColor kRtmWhite(0xFFFFFFFFu);

}  // namespace

// From 3 up, picks the closer power of two, a tie going down. For 426, b stops at 512 and 426 -
// 256 = 170 exceeds 128, so the answer is 512; for 384 the difference is exactly 128 and the
// answer is 256. Smaller values, zero included, answer 1, so a tiny screen still gets a texture
// with a size.
uint32_t NearestPowerOfTwo(uint32_t n) {
  if (n < 3) return 1;
  // With the top bit set there is no larger 32-bit power: the loop below would shift b out to 0
  // and never end.
  if (n & 0x80000000u) return 0x80000000u;
  uint32_t b = 1;
  while (b <= n) b <<= 1;
  return (n - b / 2 > b / 4) ? b : b / 2;
}

int32_t RenderTargetManager::AntiAliasingModeOfSamples(uint32_t samples) {
  switch (samples) {
    case 2: return 1;
    case 4: return 2;
    case 6: return 3;
    default: return 0;
  }
}

// Each set owns a reference on each target it names, so a copy stays usable after its source is
// reset.
SectionTargetSet& SectionTargetSet::operator=(const SectionTargetSet& other) {
  if (this == &other) return *this;
  for (int i = 0; i < 4; ++i) RtmSwapRef(colour[i], other.colour[i]);
  RtmSwapRef(depth, other.depth);
  RtmSwapRef(inputColour, other.inputColour);
  RtmSwapRef(inputDepth, other.inputDepth);
  kind = other.kind;
  colourCount = other.colourCount;
  return *this;
}

void SectionTargetSet::Reset() {
  for (auto& c : colour) RtmRelease(c);
  RtmRelease(depth);
  RtmRelease(inputColour);
  RtmRelease(inputDepth);
  kind = 3;
  colourCount = 0;
}

namespace {
// Built on first use, so GetInstance answers a valid pointer even before the targets exist; until
// then GetTexture answers null.
PrivateRenderTargetManager& RtmStatic() {
  static PrivateRenderTargetManager s_manager;
  return s_manager;
}
}  // namespace

RenderTargetManager::~RenderTargetManager() { RtmStatic().ReleaseTargets(); }

RenderTargetInterface* RenderTargetManager::GetInstance() { return &RtmStatic(); }

bool RenderTargetManager::Initialize(ORV::CEngine* engine, const TargetSize& size) {
  return RtmStatic().CreateTargets(engine, size);
}

// Only the low bit counts, so 3 selects buffer 1. Both indices move together because CreateTargets
// makes the alias colours the same textures as the scene colours.
void PrivateRenderTargetManager::SetCurrentBuffer(uint32_t index) {
  m_uCurrentA = index & 1u;
  m_uCurrentB = m_uCurrentA;
}

bool PrivateRenderTargetManager::CreateTargets(ORV::CEngine* engine, const TargetSize& size) {
  // Once the targets exist, a further call answers true and ignores the size; ReleaseTargets must
  // come first to change it.
  if (m_bInitialized) return true;
  ORV::CRenderDevice* device = engine ? engine->GetRenderDevice() : nullptr;
  if (!device) return false;
  const uint32_t w = size.width, h = size.height;
  // Mode 1 doubles the width, modes 2 and 3 both sides: 1280 x 720 becomes 2560 x 720 or 2560 x
  // 1440. The half-size, reflection and glow targets below are derived from the plain w and h
  // instead.
  uint32_t W = w, H = h;
  if (size.antiAliasing == 1) {
    W = 2 * w;
  } else if (size.antiAliasing == 2 || size.antiAliasing == 3) {
    W = 2 * w;
    H = 2 * h;
  }
  m_pEngine = engine;
  m_oViewport = {0, 0, W, H, 0.0f, 1.0f};
  m_uCurrentA = m_uCurrentB = 0;
  // Each later step runs only while ok holds, so the first required target that fails skips the
  // rest and leads to the one clean-up below.
  bool ok = true;
  for (int i = 0; i < 2 && ok; ++i) {
    m_pSceneColour[i] = RtmTexture2d(W, H, 1, ORV::TEXFMT_A8R8G8B8, kRtmRenderTarget);
    // The alias slot takes its own reference on the same texture, which is why ReleaseTargets
    // releases both slots.
    RtmSwapRef(m_pAliasColour[i], m_pSceneColour[i]);
    ok = m_pSceneColour[i] != nullptr;
  }
  // Optional: the pipeline runs without its half-size copy.
  if (ok) m_pHalfSize = RtmTexture2d(w / 2, h / 2, 1, ORV::TEXFMT_A8R8G8B8, kRtmRenderTarget);
  if (ok) {
    m_pSceneDepth = RtmDepth(W, H, ORV::TEXFMT_D24S8, device);
    RtmSwapRef(m_pAliasDepth, m_pSceneDepth);
    ok = m_pSceneDepth != nullptr;
  }
  // Optional: without it scenes write no depth colour and effects read the depth buffer.
  if (ok)
    m_pSceneDepthColour = RtmTexture2d(m_pSceneColour[0]->GetWidth(0), m_pSceneColour[0]->GetHeight(0), 1,
                                       ORV::TEXFMT_G16R16, kRtmRenderTarget);
  // The depth buffer matches the cube's edge, as Direct3D 9 needs a depth surface at least as
  // large as the colour target bound with it.
  if (ok) ok = (m_pEnvCube = RtmCube(128)) != nullptr;
  if (ok) ok = (m_pEnvDepth = RtmDepth(128, 128, ORV::TEXFMT_D24S8, nullptr)) != nullptr;
  // The shadow-map pair: a one-channel float colour target beside a 24-bit
  // depth buffer of the same size.
  if (ok) ok = (m_pShadowDepth = RtmDepth(2048, 1024, ORV::TEXFMT_D24X8, device)) != nullptr;
  if (ok) ok = (m_pShadowColour = RtmTexture2d(2048, 1024, 1, ORV::TEXFMT_R32F, kRtmRenderTarget)) != nullptr;
  if (ok) {
    // For 1280 x 720, 426 gives R = 512 and 240 gives S = 256. The reflection colour, its depth
    // and its depth colour share this size because GetTargets can put them in one set.
    const uint32_t R = NearestPowerOfTwo(w / 3), S = NearestPowerOfTwo(h / 3);
    ok = (m_pReflection = RtmTexture2d(R, S, 4, ORV::TEXFMT_A8R8G8B8, kRtmRenderTargetMips)) != nullptr &&
         (m_pSmall = RtmTexture2d(2, 2, 1, ORV::TEXFMT_A8R8G8B8, kRtmRenderTarget)) != nullptr &&
         (m_pReflectionDepth = RtmDepth(R, S, ORV::TEXFMT_D24S8, nullptr)) != nullptr &&
         (m_pReflectionDepthColour = RtmTexture2d(R, S, 1, ORV::TEXFMT_G16R16, kRtmRenderTarget)) != nullptr;
  }
  if (ok)
    ok = (m_pGlow = RtmTexture2d(NearestPowerOfTwo(w / 5), NearestPowerOfTwo(h / 5), 1, ORV::TEXFMT_A8R8G8B8,
                                 kRtmRenderTarget)) != nullptr;
  if (!ok) {
    ORV::Report("RenderTargetManager::Initialize: render targets of %ux%u could not be created\n", W, H);
    ReleaseTargets();
    return false;
  }
  // Must be set before the job can run, because ClearAllRenderTargets does nothing without it.
  m_bInitialized = true;
  ORV::CThreadManager& threads = engine->GetThreadManager();
  auto* job = ORV::GMemNew<CClearRenderTargetsHelperSync>(ORV::gmem, __FILE__, __LINE__, __func__, this,
                                                          threads.GetFirstBufferIndex(),
                                                          threads.GetSecondBufferIndex());
  if (job) threads.Add(job);
  return true;
}

// Works on a full, partial or empty set, since each slot is tested and then nulled. It also serves
// as the clean-up of a failed CreateTargets, and afterwards CreateTargets can run again with
// another size.
void PrivateRenderTargetManager::ReleaseTargets() {
  for (int i = 0; i < 2; ++i) {
    RtmRelease(m_pSceneColour[i]);
    RtmRelease(m_pAliasColour[i]);
  }
  RtmRelease(m_pSceneDepth);
  RtmRelease(m_pAliasDepth);
  RtmRelease(m_pSceneDepthColour);
  RtmRelease(m_pEnvCube);
  RtmRelease(m_pEnvDepth);
  RtmRelease(m_pHalfSize);
  RtmRelease(m_pShadowColour);
  RtmRelease(m_pShadowDepth);
  RtmRelease(m_pReflection);
  RtmRelease(m_pSmall);
  RtmRelease(m_pNightColour);
  RtmRelease(m_pGlow);
  RtmRelease(m_pReflectionDepth);
  RtmRelease(m_pNightDepth);
  RtmRelease(m_pReflectionDepthColour);
  RtmRelease(m_pNightDepthColour);
  m_pEngine = nullptr;
  m_bInitialized = false;
  m_bClearRequested = false;
  m_uCurrentA = m_uCurrentB = 0;
  m_oViewport = {0, 0, 0, 0, 0.0f, 1.0f};
}

// The pointer is borrowed: no reference is added, so a caller that keeps it must take its own. An
// unknown id or a target that was not made gives null.
ORV::ITexture* PrivateRenderTargetManager::GetTexture(int32_t id) {
  switch (id) {
    case TEX_SCENE_COLOUR_0: return m_pSceneColour[0];
    case TEX_SCENE_COLOUR_1: return m_pSceneColour[1];
    case TEX_SCENE_DEPTH: return m_pSceneDepth;
    case TEX_SCENE_DEPTH_COLOUR: return m_pSceneDepthColour;
    case TEX_ENV_CUBE: return m_pEnvCube;
    case TEX_ENV_DEPTH: return m_pEnvDepth;
    case TEX_HALF_SIZE: return m_pHalfSize;
    case TEX_REFLECTION: return m_pReflection;
    case TEX_SMALL: return m_pSmall;
    case TEX_REFLECTION_DEPTH: return m_pReflectionDepth;
    case TEX_REFLECTION_DEPTH_COLOUR: return m_pReflectionDepthColour;
    case TEX_NIGHT_COLOUR: return m_pNightColour;
    case TEX_NIGHT_DEPTH: return m_pNightDepth;
    case TEX_NIGHT_DEPTH_COLOUR: return m_pNightDepthColour;
    case TEX_SHADOW_COLOUR: return m_pShadowColour;
    case TEX_SHADOW_DEPTH: return m_pShadowDepth;
    case TEX_ALIAS_COLOUR_0: return m_pAliasColour[0];
    case TEX_ALIAS_COLOUR_1: return m_pAliasColour[1];
    case TEX_ALIAS_DEPTH: return m_pAliasDepth;
    case TEX_GLOW: return m_pGlow;
    default: return nullptr;
  }
}

void PrivateRenderTargetManager::GetTargets(const RenderTargetRequest& r, SectionTargetSet& out) {
  ORV::ITexture* colour[4] = {};
  ORV::IDepthStencil* depth = nullptr;
  ORV::ITexture* inputColour = nullptr;
  ORV::ITexture* inputDepth = nullptr;
  uint32_t count = 0;
  // The depth colour takes the second slot unless output depth is 1 or the texture is null; then
  // the count stays 1.
  auto withDepthColour = [&](ORV::ITexture* first, ORV::ITexture* second) {
    colour[0] = first;
    colour[1] = r.outputDepth != 1 ? second : nullptr;
    count = colour[1] ? 2 : 1;
  };
  switch (r.outputColour) {
    // If the pass also reads colour 2, the XOR picks the other buffer: with m_uCurrentA at 0 it
    // reads buffer 0 and writes buffer 1. Otherwise it draws into the current one.
    case 2: withDepthColour(m_pSceneColour[m_uCurrentA ^ (r.inputColour == 2 ? 1u : 0u)], m_pSceneDepthColour); break;
    case 3: colour[0] = m_pAliasColour[m_uCurrentB ^ (r.inputColour == 3 ? 1u : 0u)], count = 1; break;
    case 4: colour[0] = m_pEnvCube, count = 1; break;
    case 5: colour[0] = m_pHalfSize, count = 1; break;
    case 6: colour[0] = m_pShadowColour, count = 1; break;
    case 7: withDepthColour(m_pReflection, m_pReflectionDepthColour); break;
    case 9: withDepthColour(m_pNightColour, m_pNightDepthColour); break;
    case 10: colour[0] = m_pGlow, count = 1; break;
    default: break;
  }
  switch (r.outputDepth) {
    case 2: depth = m_pSceneDepth; break;
    case 3: depth = m_pAliasDepth; break;
    case 4: depth = m_pEnvDepth; break;
    case 5: depth = m_pShadowDepth; break;
    case 6: depth = m_pReflectionDepth; break;
    case 7: depth = m_pNightDepth; break;
    default: break;
  }
  switch (r.inputColour) {
    case 2: inputColour = m_pSceneColour[m_uCurrentA]; break;
    case 3: inputColour = m_pAliasColour[m_uCurrentB]; break;
    // A texture should not be sampled while it is being drawn into, so a pass that renders the
    // reflection reads the small texture instead.
    case 7: inputColour = r.outputColour == 7 ? static_cast<ORV::ITexture*>(m_pSmall) : m_pReflection; break;
    default: break;
  }
  switch (r.inputDepth) {
    // The depth colour is optional in CreateTargets, so the depth buffer itself stands in when it
    // is null.
    case 2: inputDepth = m_pSceneDepthColour ? static_cast<ORV::ITexture*>(m_pSceneDepthColour) : m_pSceneDepth; break;
    case 6:
      inputDepth = m_pReflectionDepthColour ? static_cast<ORV::ITexture*>(m_pReflectionDepthColour) : m_pReflectionDepth;
      break;
    case 7: inputDepth = m_pNightDepthColour ? static_cast<ORV::ITexture*>(m_pNightDepthColour) : m_pNightDepth; break;
    default: break;
  }
  SectionTargetSet set;
  for (int i = 0; i < 4; ++i) RtmSwapRef(set.colour[i], colour[i]);
  RtmSwapRef(set.depth, depth);
  RtmSwapRef(set.inputColour, inputColour);
  RtmSwapRef(set.inputDepth, inputDepth);
  set.colourCount = count;
  out = set;
  // Set after the assignment, which copies kind as well.
  out.kind = 0;
  // An in-place pass reads the current colour and writes the other one;
  // the next pass sees its output as current.
  if (r.outputColour == 2 && r.inputColour == 2) {
    // The flip comes after the picks above, which need the old index. The other index follows, so
    // the scene and alias codes go on naming the same texture.
    m_uCurrentA ^= 1u;
    m_uCurrentB = m_uCurrentA;
  } else if (r.outputColour == 3 && r.inputColour == 3) {
    m_uCurrentB ^= 1u;
    m_uCurrentA = m_uCurrentB;
  }
}

void PrivateRenderTargetManager::BindTargets(const SectionTargetSet& set, ORV::CRenderDeviceTargetContext& context) {
  if (!m_bClearRequested) {
    context.SetRenderTarget(set.colour, set.colourCount, set.depth, 0);
    return;
  }
  // The request is used up by this one bind, whatever set it is for; later passes would otherwise
  // wipe what earlier ones drew.
  m_bClearRequested = false;
  ORV::CRenderDevice* device = context.GetRenderDevice();
  const ORV::GColor clear = device ? device->GetClearColor() : kRtmBlack;
  // The first colour is bound without the depth colour because one clear takes a single colour,
  // and the depth colour needs white.
  context.SetRenderTarget(set.colour, set.colour[0] ? 1 : 0, set.depth, 0);
  if (device) device->ClearRenderTarget(0xFFFFFFFFu, clear, 1.0f, 0);
  if (!m_pSceneDepthColour) return;
  ORV::ITexture* depthColour = m_pSceneDepthColour;
  context.SetRenderTarget(&depthColour, 1, nullptr, 0);
  if (device) device->ClearRenderTarget(0xFFFFFFFFu, kRtmWhite, 1.0f, 0);
  // The clear left only the depth colour bound, so the pass gets its full set back.
  context.SetRenderTarget(set.colour, set.colourCount, set.depth, 0);
}

void PrivateRenderTargetManager::ClearAllRenderTargets() {
  ORV::CRenderDevice* device = m_pEngine ? m_pEngine->GetRenderDevice() : nullptr;
  if (!device || !m_bInitialized) return;
  device->BeginScene("ClearAllRenderTargets");
  ORV::CRenderDeviceTargetContext context;
  context.OpenContext(device);
  // Skips a pair of nulls, so the calls below can name targets that may not exist. Depth is
  // cleared to 1.0, the far end of the range.
  auto clear = [&](ORV::ITexture* target, ORV::IDepthStencil* depth, unsigned flags, const ORV::GColor& colour) {
    if (!target && !depth) return;
    context.SetRenderTarget(target ? &target : nullptr, target ? 1 : 0, depth, 0);
    device->ClearRenderTarget(flags, colour, 1.0f, 0);
    device->Resolve(31);
  };
  const unsigned all = 0xFFFFFFFFu;
  clear(m_pSceneColour[0], m_pSceneDepth, all, kRtmBlack);
  clear(m_pSceneColour[1], nullptr, all, kRtmBlack);
  // CreateTargets makes the aliases the same objects as the scene targets; the comparison keeps
  // them from being cleared twice.
  if (m_pAliasColour[0] != m_pSceneColour[0] || m_pAliasDepth != m_pSceneDepth)
    clear(m_pAliasColour[0], m_pAliasDepth, all, kRtmBlack);
  if (m_pAliasColour[1] != m_pSceneColour[1]) clear(m_pAliasColour[1], nullptr, all, kRtmBlack);
  clear(m_pSceneDepthColour, nullptr, all, kRtmWhite);
  clear(m_pGlow, nullptr, all, kRtmBlack);
  clear(m_pHalfSize, nullptr, all, kRtmBlack);
  if (m_pShadowDepth) {
    if (m_pShadowColour)
      clear(m_pShadowColour, m_pShadowDepth, all, kRtmWhite);
    else
      clear(nullptr, m_pShadowDepth, 6, kRtmWhite);
  }
  clear(m_pReflection, m_pReflectionDepth, all, kRtmBlack);
  clear(m_pSmall, nullptr, all, kRtmBlack);
  clear(m_pNightColour, m_pNightDepth, all, kRtmBlack);
  clear(m_pReflectionDepthColour, nullptr, all, kRtmBlack);
  clear(m_pNightDepthColour, nullptr, all, kRtmBlack);
  if (m_pEnvCube)
    for (unsigned face = 0; face < 6; ++face) {
      // The face is chosen before clear binds the cube, so each round reaches a different face.
      // All six use the one depth buffer in turn.
      m_pEnvCube->SetCurrentRenderingSubTexture(face);
      clear(m_pEnvCube, m_pEnvDepth, all, kRtmBlack);
    }
  context.CloseContext();
  device->EndScene();
  ++m_uClearCount;
}

}  // namespace RenderLib
