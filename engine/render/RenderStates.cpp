// The render-state stack: wanted values per level, sent to the graphics
// device only when they changed and only when something is drawn or
// cleared.
#include <cstring>

#include "engine/render/RenderDevice.h"
#include "pl/gfx/device.h"

namespace ORV {

namespace {

using pl::gfx::RenderState;

// How an engine value becomes a device value. NotSent states live only on the stack and
// SetNativeRenderState skips them; Bool, Mask and Raw values are converted directly; the other
// kinds are small engine indices that Translate checks against a range and shifts to the device's
// numbering.
enum class Kind : uint8_t { NotSent, Bool, Mask, Raw, Cmp, StencilOp, Fog, BlendOp, Blend, Cull, Fill, Shade, Source };

// One row of kStates. The default is an engine value, not yet translated: the ZFunc default 3 goes
// out as 4.
struct StateInfo {
  Kind kind;
  RenderState target;
  uint32_t defaultValue;
};

// Raw states reach the device as plain 32-bit values, so a float default has to be written as its
// bit pattern.
constexpr uint32_t kOne = 0x3F800000u;  // 1.0f
// Fills the target column of NotSent rows; SetNativeRenderState returns before it would use it.
constexpr RenderState kNone = static_cast<RenderState>(0);

// Indexed by the engine's state number, so the row order is fixed. Inserting or moving a row
// redirects the states after it, and the ranges in kGroups must move with it.
constexpr StateInfo kStates[CRenderDevice::RENDERSTATE_COUNT] = {
    {Kind::Mask, RenderState::ColorWriteEnable, 15},
    {Kind::Bool, RenderState::ZEnable, 1},
    {Kind::Bool, RenderState::ZWriteEnable, 1},
    {Kind::Cmp, RenderState::ZFunc, 3},
    {Kind::Bool, RenderState::StencilEnable, 0},
    {Kind::StencilOp, RenderState::StencilFail, 0},
    {Kind::StencilOp, RenderState::StencilZFail, 0},
    {Kind::StencilOp, RenderState::StencilPass, 0},
    {Kind::Cmp, RenderState::StencilFunc, 7},
    {Kind::Raw, RenderState::StencilRef, 0},
    {Kind::Raw, RenderState::StencilMask, 0xFFFFFFFFu},
    {Kind::Raw, RenderState::StencilWriteMask, 0xFFFFFFFFu},
    {Kind::Bool, RenderState::TwoSidedStencilMode, 0},
    {Kind::StencilOp, RenderState::CcwStencilFail, 0},
    {Kind::StencilOp, RenderState::CcwStencilZFail, 0},
    {Kind::StencilOp, RenderState::CcwStencilPass, 0},
    {Kind::Cmp, RenderState::CcwStencilFunc, 7},
    {Kind::NotSent, kNone, 0},
    {Kind::NotSent, kNone, 0xFFFFFFFFu},
    {Kind::NotSent, kNone, 0xFFFFFFFFu},
    {Kind::Bool, RenderState::AlphaTestEnable, 0},
    {Kind::Raw, RenderState::AlphaRef, 0},
    {Kind::Cmp, RenderState::AlphaFunc, 7},
    {Kind::NotSent, kNone, 255},
    {Kind::Bool, RenderState::ScissorTestEnable, 0},
    // fog
    {Kind::Bool, RenderState::FogEnable, 0},
    {Kind::Raw, RenderState::FogColor, 0},
    {Kind::Fog, RenderState::FogTableMode, 0},
    {Kind::Raw, RenderState::FogStart, 0},
    {Kind::Raw, RenderState::FogEnd, kOne},
    {Kind::Raw, RenderState::FogDensity, kOne},
    {Kind::Bool, RenderState::RangeFogEnable, 0},
    {Kind::Fog, RenderState::FogVertexMode, 0},
    // blend
    {Kind::Bool, RenderState::AlphaBlendEnable, 1},
    {Kind::Blend, RenderState::SrcBlend, 4},
    {Kind::Blend, RenderState::DestBlend, 5},
    {Kind::BlendOp, RenderState::BlendOp, 0},
    {Kind::Bool, RenderState::SeparateAlphaBlendEnable, 0},
    {Kind::Blend, RenderState::SrcBlendAlpha, 4},
    {Kind::Blend, RenderState::DestBlendAlpha, 5},
    {Kind::BlendOp, RenderState::BlendOpAlpha, 0},
    {Kind::Raw, RenderState::BlendFactor, 0xFFFFFFFFu},
    {Kind::NotSent, kNone, 0xFFFFFFFFu},
    // misc
    {Kind::Cull, RenderState::CullMode, 1},
    {Kind::Fill, RenderState::FillMode, 2},
    {Kind::Shade, RenderState::ShadeMode, 1},
    {Kind::Bool, RenderState::DitherEnable, 0},
    {Kind::Bool, RenderState::Clipping, 1},
    {Kind::NotSent, kNone, 0},
    {Kind::NotSent, kNone, 1},
    {Kind::Bool, RenderState::ColorVertex, 0},
    {Kind::Source, RenderState::DiffuseMaterialSource, 1},
    {Kind::Source, RenderState::SpecularMaterialSource, 2},
    {Kind::Source, RenderState::AmbientMaterialSource, 0},
    {Kind::Source, RenderState::EmissiveMaterialSource, 0},
    {Kind::NotSent, kNone, 0},
    {Kind::Raw, RenderState::ClipPlaneEnable, 0},
    {Kind::Bool, RenderState::LocalViewer, 1},
    {Kind::Bool, RenderState::NormalizeNormals, 0},
    {Kind::Raw, RenderState::DepthBias, 0},
    {Kind::Raw, RenderState::SlopeScaleDepthBias, 0},
    {Kind::Bool, RenderState::AntialiasedLineEnable, 0},
    {Kind::NotSent, kNone, 0},  // the default shaders' texture
    {Kind::NotSent, kNone, 0},
    {Kind::NotSent, kNone, 0xFFFF},
};

// A run of state numbers, both ends included, that shares one bit of a level's dirty mask, so a
// flush can skip a whole run without looking at its flags.
struct Group {
  uint32_t bit;
  unsigned first, last;
};
// The ranges follow the sections of kStates and cover 0 to 64 without gaps. A state outside them
// could be stored, but the flush walks only these ranges and would not send it.
constexpr Group kGroups[4] = {{1, 0, 24}, {2, 25, 32}, {4, 33, 42}, {8, 43, 64}};

// Finds the dirty-mask bit by range: state 35 lies in 33 to 42 and gives 4. A number in no range
// gives 0, which leaves a mask unchanged when it is or-ed in.
uint32_t GroupBitOf(unsigned state) {
  for (const Group& g : kGroups)
    if (state >= g.first && state <= g.last) return g.bit;
  return 0;
}

// Engine index -> device value. Indices past a table are not valid input;
// they send the enumerations' "no value" filler rather than reading past it.
uint32_t Translate(Kind kind, uintptr_t value) {
  constexpr uint32_t kBad = pl::gfx::kForceDword;
  // The full-width value is compared before it is narrowed, so a huge value cannot wrap into the
  // valid range. For Cmp, index 7 gives 8 and index 8 gives kBad.
  auto indexed = [&](uint32_t count, uint32_t offset) {
    return value < count ? static_cast<uint32_t>(value) + offset : kBad;
  };
  switch (kind) {
    case Kind::Bool: return value != 0 ? 1u : 0u;
    case Kind::Mask: return static_cast<uint32_t>(value) & 0xFu;
    case Kind::Raw: return static_cast<uint32_t>(value);
    case Kind::Cmp: return indexed(8, 1);
    case Kind::StencilOp: return indexed(8, 1);
    // Fog modes and, below, material sources count from 0 on both sides, so they take no offset;
    // the other indexed kinds are one higher on the device.
    case Kind::Fog: return indexed(4, 0);
    case Kind::BlendOp: return indexed(5, 1);
    case Kind::Blend: return indexed(15, 1);
    case Kind::Cull: return indexed(3, 1);
    case Kind::Fill: return indexed(3, 1);
    case Kind::Shade: return indexed(3, 1);
    case Kind::Source: return indexed(3, 0);
    case Kind::NotSent: break;
  }
  return kBad;
}

}  // namespace

// ================================================================ device
uintptr_t CRenderDevice::GetCurrentRenderStateValue(unsigned state) const {
  // Answers with the wanted value at the current level, which the device may not have received
  // yet. An unknown state number reads as 0.
  return state < RENDERSTATE_COUNT ? m_aRenderStates[m_uRenderStateLevel].values[state] : 0;
}

// Records a wanted value at the current level and marks it for the next FlushRenderStates; nothing
// is sent here. The second argument is ignored because the group follows from the state number
// itself.
eRenderDeviceResult CRenderDevice::SetState(unsigned state, uint32_t, uintptr_t value) {
  if (state >= RENDERSTATE_COUNT) return RENDERDEVICE_SUCCESS;
  uint32_t groupBit = GroupBitOf(state);
  SRenderStateBlock& block = m_aRenderStates[m_uRenderStateLevel];
  // A repeated value costs nothing later. The comparison is with the stored value, not the
  // device's, so going from 1 to 2 and back to 1 leaves the state dirty and 1 is sent again.
  if (block.values[state] != value) {
    block.values[state] = value;
    block.dirty[state] = 1;
    m_auRenderStateDirtyMask[m_uRenderStateLevel] |= groupBit;
  }
  return RENDERDEVICE_SUCCESS;
}

// The four overloads differ only in the enumeration they accept. The value travels in the pointer
// itself and is not dereferenced here, so callers cast the number or float bits to void*.
eRenderDeviceResult CRenderDevice::SetRenderState(eRenderStatePixelTest state, void* value, unsigned) {
  return SetState(static_cast<unsigned>(state), 1, reinterpret_cast<uintptr_t>(value));
}
eRenderDeviceResult CRenderDevice::SetRenderState(eRenderStateFog state, void* value, unsigned) {
  return SetState(static_cast<unsigned>(state), 2, reinterpret_cast<uintptr_t>(value));
}
eRenderDeviceResult CRenderDevice::SetRenderState(eRenderStateBlend state, void* value, unsigned) {
  return SetState(static_cast<unsigned>(state), 4, reinterpret_cast<uintptr_t>(value));
}
eRenderDeviceResult CRenderDevice::SetRenderState(eRenderStateMisc state, void* value, unsigned) {
  return SetState(static_cast<unsigned>(state), 8, reinterpret_cast<uintptr_t>(value));
}

// Sends one engine value straight to the device, translated by its kStates row. The stored values
// and dirty flags are not touched, so a direct call leaves the stack unaware of the change.
// Unknown and NotSent states, or a missing device, count as success.
eRenderDeviceResult CRenderDevice::SetNativeRenderState(unsigned state, uintptr_t value) {
  if (state >= RENDERSTATE_COUNT) return RENDERDEVICE_SUCCESS;
  const StateInfo& info = kStates[state];
  if (info.kind == Kind::NotSent || !m_pNativeDevice) return RENDERDEVICE_SUCCESS;
  pl::gfx::Result r = m_pNativeDevice->SetRenderState(info.target, Translate(info.kind, value));
  return pl::gfx::Failed(r) ? RENDERDEVICE_FAILURE : RENDERDEVICE_SUCCESS;
}

// Brings the device up to date with the current level. The group mask rules out clean groups
// first, then the per-state flags pick what to send.
void CRenderDevice::FlushRenderStates() {
  const unsigned level = m_uRenderStateLevel;
  uint32_t mask = m_auRenderStateDirtyMask[level];
  if (mask == 0) return;
  SRenderStateBlock& block = m_aRenderStates[level];
  for (const Group& g : kGroups) {
    if (!(mask & g.bit)) continue;
    for (unsigned s = g.first; s <= g.last; ++s) {
      if (!block.dirty[s]) continue;
      block.dirty[s] = 0;
      // Lower levels keep as dirty exactly the states that now differ from
      // what the device holds, so that a pop re-sends only those.
      for (unsigned i = level; i-- > 0;) {
        // Example: level 1 wants cull index 1 and level 2 sets 2. Flushing level 2 sends 3 and
        // marks level 1 dirty; after the pop, the next flush sends 2 and restores level 1's
        // choice.
        if (m_aRenderStates[i].values[s] == block.values[s]) {
          m_aRenderStates[i].dirty[s] = 0;
        } else {
          m_aRenderStates[i].dirty[s] = 1;
          m_auRenderStateDirtyMask[i] |= g.bit;
        }
      }
      SetNativeRenderState(s, block.values[s]);
    }
  }
  // Cleared only after the loop, once the flags of each marked group have been worked off.
  m_auRenderStateDirtyMask[level] = 0;
}

eRenderDeviceResult CRenderDevice::PushRenderStates(CRenderDeviceStateContext&) {
  // Levels above 9 do not exist: a refused push changes nothing.
  if (m_uRenderStateLevel + 1 >= RENDERSTATE_STACK_SIZE) return RENDERDEVICE_FAILURE;
  // The new level starts as a full copy, flags included. States still unsent at the old level are
  // thereby sent by the new level's first flush, which also clears them below where the values
  // agree.
  m_aRenderStates[m_uRenderStateLevel + 1] = m_aRenderStates[m_uRenderStateLevel];
  m_auRenderStateDirtyMask[m_uRenderStateLevel + 1] = m_auRenderStateDirtyMask[m_uRenderStateLevel];
  ++m_uRenderStateLevel;
  return RENDERDEVICE_SUCCESS;
}

eRenderDeviceResult CRenderDevice::PopRenderStates(CRenderDeviceStateContext&) {
  // Must come before the level drops. InvalidateRenderStates marks only the current level, so
  // popping with that pending would leave the lower level trusting device values that may have
  // changed. Flushing sends them and updates the lower levels' flags. It happens even when the pop
  // is then refused.
  FlushRenderStates();
  if (m_uRenderStateLevel <= 1) return RENDERDEVICE_FAILURE;  // never below the base level
  --m_uRenderStateLevel;
  return RENDERDEVICE_SUCCESS;
}

// For use after something else has changed device states directly, as the sprite batch does in 2D
// mode. The stored values stay; the next flush sends all of the level's device states again.
void CRenderDevice::InvalidateRenderStates() {
  std::memset(m_aRenderStates[m_uRenderStateLevel].dirty, 1, RENDERSTATE_COUNT);
  // Setting all bits includes the four group bits, so the flush visits each group.
  m_auRenderStateDirtyMask[m_uRenderStateLevel] = 0xFFFFFFFFu;
}

// Puts the current level back to the table defaults; other levels keep their values. Invalidating
// afterwards forces the defaults out even where the stored value did not change.
void CRenderDevice::ResetRenderStates() {
  SRenderStateBlock& block = m_aRenderStates[m_uRenderStateLevel];
  for (unsigned s = 0; s < RENDERSTATE_COUNT; ++s) block.values[s] = kStates[s].defaultValue;
  InvalidateRenderStates();
}

// ================================================================ context
CRenderDeviceStateContext::CRenderDeviceStateContext(CRenderDevice* device) : m_pDevice(nullptr), m_bPushed(false) {
  OpenContext(device);
}

CRenderDeviceStateContext::~CRenderDeviceStateContext() {
  if (m_pDevice) CloseContext();
}

// Pushes a level only inside a scene. If no push happens the device is still kept, so the setters
// go on working but write to the caller's level, and those changes outlast the context. Close an
// open context before reopening it, because m_bPushed is overwritten.
void CRenderDeviceStateContext::OpenContext(CRenderDevice* device) {
  m_pDevice = device;
  m_bPushed = device && device->m_bInScene && device->PushRenderStates(*this) == RENDERDEVICE_SUCCESS;
}

// Contexts must close in the reverse order of opening: the pop just drops the top level and does
// not check whose it is. Clearing both members makes a second close harmless.
void CRenderDeviceStateContext::CloseContext() {
  // Only the level this context pushed is popped: a refused push, or a
  // context opened outside a scene, leaves the stack alone.
  if (m_pDevice && m_bPushed) m_pDevice->PopRenderStates(*this);
  m_bPushed = false;
  m_pDevice = nullptr;
}

// The setters forward to the device's current level, which is this context's own only while no
// later context is open. Without a device they fail.
eRenderDeviceResult CRenderDeviceStateContext::SetRenderState(eRenderStatePixelTest s, void* v, unsigned n) {
  return m_pDevice ? m_pDevice->SetRenderState(s, v, n) : RENDERDEVICE_FAILURE;
}
eRenderDeviceResult CRenderDeviceStateContext::SetRenderState(eRenderStateFog s, void* v, unsigned n) {
  return m_pDevice ? m_pDevice->SetRenderState(s, v, n) : RENDERDEVICE_FAILURE;
}
eRenderDeviceResult CRenderDeviceStateContext::SetRenderState(eRenderStateBlend s, void* v, unsigned n) {
  return m_pDevice ? m_pDevice->SetRenderState(s, v, n) : RENDERDEVICE_FAILURE;
}
eRenderDeviceResult CRenderDeviceStateContext::SetRenderState(eRenderStateMisc s, void* v, unsigned n) {
  return m_pDevice ? m_pDevice->SetRenderState(s, v, n) : RENDERDEVICE_FAILURE;
}

}  // namespace ORV
