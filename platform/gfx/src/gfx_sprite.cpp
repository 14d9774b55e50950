// The sprite batch (see sprite.h).
#include "pl/gfx/sprite.h"

#include <cstring>
#include <vector>

#include "device_core.h"
#include "pl/gfx/shader.h"

namespace pl::gfx {

namespace {

// Draws textured rectangles by collecting them in memory and handing them to the device in runs
// that share a texture. A batch is opened with Begin, filled by Draw, sent by Flush and closed by
// End, which flushes before it restores the device states that Begin saved. Vertices are fully
// transformed on the CPU inside Draw, so these shaders just pass them through. The flags given to
// Begin stay in force for the whole batch and decide how states are saved, how positions are read
// and who keeps the textures alive.
const char* kSpriteVs = R"(
in vec4 POSITION;
in vec4 COLOR0;
in vec2 TEXCOORD0;
out vec4 vColor;
out vec2 vUv;
void SpriteVS() {
  gl_Position = POSITION;
  vColor = COLOR0;
  vUv = TEXCOORD0;
}
)";
// The texel is multiplied by the vertex colour, so a colour of 0xFFFFFFFF leaves the texture
// unchanged and a lower alpha fades the sprite.
const char* kSpritePs = R"(
in vec4 vColor;
in vec2 vUv;
uniform sampler2D SpriteTexture;
void SpritePS() {
  pl_FragColor = texture(SpriteTexture, vUv) * vColor;
}
)";

// The field order and sizes must match the vertex declaration in EnsureObjects: four floats take
// bytes 0 to 15, the colour sits at 16, the texture coordinates at 20, and the stride is 28 bytes.
struct SpriteVertex {
  float x, y, z, w;
  uint32_t color;
  float u, v;
};

// Render and sampler states a batch sets at Begin.
struct StateValue {
  RenderState state;
  uint32_t value;
};

// Negates the third column. Draw multiplies row vectors by matrices, so this flips the sign of the
// resulting z and leaves x, y and w as they were.
Matrix LHtoRH(const Matrix& m) {
  Matrix r = m;
  for (int i = 0; i < 4; ++i) r.m[i][2] = -r.m[i][2];
  return r;
}

// Holds a reference on the device for its whole life. The shaders and the declaration are created
// at the first Begin and kept across batches until the destructor.
class Sprite final : public detail::Counted<ISprite> {
 public:
  explicit Sprite(IDevice* device) : device_(device) {
    device_->AddRef();
    transform_ = world_ = view_ = IdentityMatrix();
  }
  // Quads still queued are dropped without being drawn, but their texture references are given
  // back. The device goes last, after the objects that were created from it.
  ~Sprite() override {
    ReleaseQueue();
    SafeRelease(vs_);
    SafeRelease(ps_);
    SafeRelease(decl_);
    device_->Release();
  }

  IDevice* GetDevice() override { return device_; }

  // Opens a batch. A second Begin without an End is refused, and a failure to build the shaders
  // returns before any state is touched, leaving the batch closed.
  Result Begin(uint32_t flags) override {
    if (begun_) return kErrInvalidCall;
    if (Result r = EnsureObjects(); Failed(r)) return r;
    flags_ = flags;
    begun_ = true;
    // Both lists must be empty before the early return below, because End replays whatever they
    // contain.
    saved_.clear();
    savedSamplers_.clear();
    // This skips the sampler states as well as the render states, so the caller's own settings
    // apply to the whole batch.
    if (flags & kSpriteDoNotModifyRenderState) return kOk;
    std::vector<StateValue> states = {{RenderState::CullMode, static_cast<uint32_t>(Cull::None)},
                                      {RenderState::FillMode, static_cast<uint32_t>(FillMode::Solid)},
                                      {RenderState::ZEnable, 0},
                                      {RenderState::StencilEnable, 0},
                                      {RenderState::FogEnable, 0},
                                      {RenderState::ColorWriteEnable, 0xF},
                                      {RenderState::AlphaBlendEnable, 0},
                                      {RenderState::AlphaTestEnable, 0}};
    // These two writes depend on the order of the list above: back() is the alpha test entry only
    // until the first push_back, and index 6 is the alpha blend entry. A state added to the list
    // must keep both positions right.
    if (flags & kSpriteAlphaBlend) {
      states.back() = {RenderState::AlphaTestEnable, 1};
      states[6] = {RenderState::AlphaBlendEnable, 1};
      // Greater with a reference of 0 rejects pixels whose alpha is zero, while the blend factors
      // mix the rest by source alpha.
      states.push_back({RenderState::AlphaFunc, static_cast<uint32_t>(CmpFunc::Greater)});
      states.push_back({RenderState::AlphaRef, 0});
      states.push_back({RenderState::SrcBlend, static_cast<uint32_t>(Blend::SrcAlpha)});
      states.push_back({RenderState::DestBlend, static_cast<uint32_t>(Blend::InvSrcAlpha)});
      states.push_back({RenderState::BlendOp, static_cast<uint32_t>(BlendOp::Add)});
      states.push_back({RenderState::SeparateAlphaBlendEnable, 0});
    }
    for (const StateValue& s : states) {
      if (!(flags & kSpriteDoNotSaveState)) {
        // The old value has to be read before the new one is set, otherwise End would restore the
        // batch's own value.
        uint32_t old = 0;
        device_->GetRenderState(s.state, &old);
        saved_.push_back({s.state, old});
      }
      device_->SetRenderState(s.state, s.value);
    }
    const std::pair<SamplerState, uint32_t> samplers[] = {
        {SamplerState::AddressU, static_cast<uint32_t>(TextureAddress::Clamp)},
        {SamplerState::AddressV, static_cast<uint32_t>(TextureAddress::Clamp)},
        {SamplerState::MagFilter, static_cast<uint32_t>(TextureFilter::Linear)},
        {SamplerState::MinFilter, static_cast<uint32_t>(TextureFilter::Linear)},
        {SamplerState::MipFilter, static_cast<uint32_t>(TextureFilter::Linear)}};
    for (const auto& s : samplers) {
      if (!(flags & kSpriteDoNotSaveState)) {
        uint32_t old = 0;
        device_->GetSamplerState(0, s.first, &old);
        savedSamplers_.push_back({s.first, old});
      }
      device_->SetSamplerState(0, s.first, s.second);
    }
    return kOk;
  }

  // Turns one sprite into six finished vertices and queues them; nothing reaches the device until
  // Flush. The transform, world, view and viewport are read now, so changing them later affects
  // only later sprites. A null source means the whole of level 0, and a null center or position
  // counts as zero.
  Result Draw(IBaseTexture* texture, const Rect* source, const float center[3], const float position[3],
              Color color) override {
    if (!begun_ || !texture || texture->GetType() != ResourceType::Texture) return kErrInvalidCall;
    SurfaceDesc d;
    static_cast<ITexture*>(texture)->GetLevelDesc(0, &d);
    Rect src = source ? *source : Rect{0, 0, static_cast<int32_t>(d.width), static_cast<int32_t>(d.height)};
    float w = static_cast<float>(src.right - src.left), h = static_cast<float>(src.bottom - src.top);
    float cx = center ? center[0] : 0.0f, cy = center ? center[1] : 0.0f, cz = center ? center[2] : 0.0f;
    float px = position ? position[0] : 0.0f, py = position ? position[1] : 0.0f, pz = position ? position[2] : 0.0f;
    float tw = static_cast<float>(d.width), th = static_cast<float>(d.height);
    // The source rectangle is in texels with right and bottom exclusive. For a 256x128 texture and
    // a source of {64, 32, 128, 64}, the quad is 64 by 32 and both u and v run from 0.25 to 0.5.
    float u0 = static_cast<float>(src.left) / tw, u1 = static_cast<float>(src.right) / tw;
    float v0 = static_cast<float>(src.top) / th, v1 = static_cast<float>(src.bottom) / th;
    // Corners in the order top left, top right, bottom left, bottom right, each as x, y, u, v. The
    // triangle indices used when queueing rely on this order.
    const float corner[4][4] = {{0, 0, u0, v0}, {w, 0, u1, v0}, {0, h, u0, v1}, {w, h, u1, v1}};
    Matrix m = transform_;
    bool object = (flags_ & (kSpriteObjectSpace | kSpriteBillboard)) != 0;
    // With row vectors the leftmost matrix applies first: the sprite's transform, then world, then
    // view.
    if (object) m = Multiply(Multiply(m, world_), view_);
    Viewport vp{};
    device_->GetViewport(&vp);
    SpriteVertex q[4];
    for (int i = 0; i < 4; ++i) {
      // Subtracting the center before the matrix is applied makes that point of the sprite land on
      // the position, and the transform then acts on the sum.
      float in[4] = {corner[i][0] - cx + px, corner[i][1] - cy + py, pz - cz, 1.0f};
      float out[4];
      for (int c = 0; c < 4; ++c)
        out[c] = in[0] * m.m[0][c] + in[1] * m.m[1][c] + in[2] * m.m[2][c] + in[3] * m.m[3][c];
      if (!object) {
        // Pixels of the viewport to clip space.
        float x = out[0] / out[3], y = out[1] / out[3];
        // In an 800x600 viewport at the origin, x = 400 gives 0 and y = 150 gives 0.5. The y
        // formula is reversed because pixel rows grow downwards while clip space grows upwards.
        out[0] = 2.0f * (x - static_cast<float>(vp.x)) / static_cast<float>(vp.width) - 1.0f;
        out[1] = 1.0f - 2.0f * (y - static_cast<float>(vp.y)) / static_cast<float>(vp.height);
        out[2] = out[2] / out[3];
        out[3] = 1.0f;
      }
      q[i] = {out[0], out[1], out[2], out[3], color, corner[i][2], corner[i][3]};
    }
    // The queue keeps its own reference so that the caller may release the texture before Flush.
    // With the flag set, the caller must keep it alive until the queue is flushed.
    if (!(flags_ & kSpriteDoNotAddRefTexture)) texture->AddRef();
    // Two triangles, 0-1-2 and 2-1-3, which share the diagonal from top right to bottom left and
    // wind the same way.
    queue_.push_back({texture, {q[0], q[1], q[2], q[2], q[1], q[3]}});
    return kOk;
  }

  // Sends the queued quads in the order they were drawn and leaves the batch open for more. An
  // empty queue returns early without changing any device state.
  Result Flush() override {
    if (!begun_) return kErrInvalidCall;
    if (queue_.empty()) return kOk;
    IBaseTexture* oldTexture = nullptr;
    device_->GetTexture(0, &oldTexture);
    device_->SetVertexShader(vs_);
    device_->SetPixelShader(ps_);
    device_->SetVertexDeclaration(decl_);
    std::vector<SpriteVertex> batch;
    // There is no increment here because the inner loop moves i; it takes at least one quad each
    // time, so the loop ends. Only neighbours with the same texture are merged, which keeps
    // overlapping sprites in order: textures A, A, B, A give three draws of 12, 6 and 6 vertices.
    for (size_t i = 0; i < queue_.size();) {
      IBaseTexture* t = queue_[i].texture;
      batch.clear();
      for (; i < queue_.size() && queue_[i].texture == t; ++i)
        batch.insert(batch.end(), queue_[i].vertices, queue_[i].vertices + 6);
      device_->SetTexture(0, t);
      device_->DrawPrimitiveUP(PrimitiveType::TriangleList, static_cast<uint32_t>(batch.size() / 3), batch.data(),
                               sizeof(SpriteVertex));
    }
    device_->SetTexture(0, oldTexture);
    // Drops the reference obtained from GetTexture, after the texture has been bound again.
    SafeRelease(oldTexture);
    ReleaseQueue();
    return kOk;
  }

  Result End() override {
    if (!begun_) return kErrInvalidCall;
    // Flush must come first: it refuses to run once begun_ is false, and the quads need the
    // batch's states, which are restored next.
    Flush();
    begun_ = false;
    for (const StateValue& s : saved_) device_->SetRenderState(s.state, s.value);
    for (const auto& s : savedSamplers_) device_->SetSamplerState(0, s.first, s.second);
    saved_.clear();
    savedSamplers_.clear();
    return kOk;
  }

  Result SetTransform(const Matrix& m) override {
    transform_ = m;
    return kOk;
  }
  Result GetTransform(Matrix* m) override {
    if (!m) return kErrInvalidCall;
    *m = transform_;
    return kOk;
  }
  Result SetWorldViewLH(const Matrix* world, const Matrix* view) override {
    world_ = world ? *world : IdentityMatrix();
    view_ = view ? *view : IdentityMatrix();
    return kOk;
  }
  Result SetWorldViewRH(const Matrix* world, const Matrix* view) override {
    world_ = world ? *world : IdentityMatrix();
    view_ = view ? LHtoRH(*view) : IdentityMatrix();
    return kOk;
  }
  // Closing an open batch draws what is queued, restores the saved states and gives up the texture
  // references.
  Result OnLostDevice() override {
    if (begun_) End();
    return kOk;
  }
  Result OnResetDevice() override { return kOk; }

 private:
  struct Quad {
    IBaseTexture* texture;
    SpriteVertex vertices[6];
  };

  // Builds the shaders and the declaration once. Either all three exist afterwards or, on failure,
  // all are released, so that the next Begin starts over. Each step runs only if the ones before
  // it succeeded, and r carries the first error to the end.
  Result EnsureObjects() {
    if (vs_ && ps_ && decl_) return kOk;
    IBlob* code = nullptr;
    Result r = CompileShader(kSpriteVs, std::strlen(kSpriteVs), "SpriteVS", "vs_2_0", 0, &code, nullptr, nullptr);
    if (Succeeded(r)) r = device_->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), &vs_);
    SafeRelease(code);
    if (Succeeded(r)) r = CompileShader(kSpritePs, std::strlen(kSpritePs), "SpritePS", "ps_2_0", 0, &code, nullptr, nullptr);
    if (Succeeded(r)) r = device_->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), &ps_);
    SafeRelease(code);
    const VertexElement elements[] = {{0, 0, DeclType::Float4, DeclMethod::Default, DeclUsage::Position, 0},
                                      {0, 16, DeclType::Color, DeclMethod::Default, DeclUsage::Color, 0},
                                      {0, 20, DeclType::Float2, DeclMethod::Default, DeclUsage::TexCoord, 0},
                                      kDeclEnd};
    if (Succeeded(r)) r = device_->CreateVertexDeclaration(elements, &decl_);
    if (Failed(r)) {
      SafeRelease(vs_);
      SafeRelease(ps_);
      SafeRelease(decl_);
    }
    return r;
  }

  // Must see the same flags_ that Draw used, since the flag decides whether there are references
  // to give back. Begin replaces flags_ only when no batch is open, and End has emptied the queue
  // by then.
  void ReleaseQueue() {
    if (!(flags_ & kSpriteDoNotAddRefTexture))
      for (auto& q : queue_) q.texture->Release();
    queue_.clear();
  }

  IDevice* device_;
  IVertexShader* vs_ = nullptr;
  IPixelShader* ps_ = nullptr;
  IVertexDeclaration* decl_ = nullptr;
  Matrix transform_, world_, view_;
  uint32_t flags_ = 0;
  bool begun_ = false;
  std::vector<Quad> queue_;
  std::vector<StateValue> saved_;
  std::vector<std::pair<SamplerState, uint32_t>> savedSamplers_;
};

}  // namespace

// No shader is compiled here, so a compile error appears at the first Begin and not at creation.
Result CreateSprite(IDevice* device, ISprite** sprite) {
  if (!device || !sprite) return kErrInvalidCall;
  *sprite = new Sprite(device);
  return kOk;
}

}  // namespace pl::gfx
