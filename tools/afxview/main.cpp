// afxview: shows the after effects. It paints a small scene (sky, a bright
// sun, a striped ground running to the horizon, a post in front) with its
// depth, runs each after effect over it on the headless OpenGL device and
// writes scene.png and one PNG per effect into the output folder.
//
//   afxview [--size WxH] [--data DIR] [--check] <outdir>
//
// The effect files are read from DIR/Media/Shaders (the current folder by
// default). --check prints how many pixels each effect changed and fails
// when an effect did not load or changed nothing.
// Exit codes: 0 written (and checked), 1 no device, a failed effect or write,
// 2 usage.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/anim/AFX_EffectBased_Bloom.h"
#include "engine/anim/AFX_EffectBased_DOF.h"
#include "engine/anim/AFX_EffectBased_DepthInverter.h"
#include "engine/anim/AFX_EffectBased_Flare.h"
#include "engine/anim/AFX_EffectBased_Fog.h"
#include "engine/anim/AFX_EffectBased_MotionBlur.h"
#include "engine/anim/AFX_EffectBased_WaterDrops.h"
#include "engine/anim/AfterFXManager.h"
#include "engine/render/Dx9ResourceCache.h"
#include "engine/render/RenderDevice.h"
#include "engine/scene/Camera.h"
#include "orv/ClassIds.h"
#include "orv/FileSystemPC.h"
#include "pl/file.h"
#include "pl/gfx/device.h"
#include "pl/gfx/image.h"

namespace {

using namespace ORV;

// Paints a synthetic scene and a matching depth map on the CPU, uploads both as textures, and lets
// each effect draw into a fresh copy of the scene, which is read back, saved and compared with the
// painted original. The helpers exchange images as Picture values; main owns the textures made
// from them. The painting, the camera and the flare share one geometry, so the near and far
// planes, the half-angle tangent and the sun's screen position must agree between them. The first
// failure stops the remaining effects, but the clean-up at the end still runs.
constexpr float kNear = 0.5f, kFar = 200.0f;

// Rows are packed without padding, which the single copy in WritePng relies on. In a 320 wide
// picture, pixel (5, 2) is at index 2 * 320 + 5 = 645. At does no bounds check.
struct Picture {
  unsigned width = 0, height = 0;
  std::vector<uint32_t> pixels;  // A8R8G8B8, rows top first
  uint32_t& At(unsigned x, unsigned y) { return pixels[size_t(y) * width + x]; }
};

uint32_t Argb(float a, float r, float g, float b) {
  // Clamps before scaling, so a value outside 0 to 1 cannot spill into the neighbouring channel.
  // 0.95 gives 242.25, which rounds to 242.
  auto byte = [](float v) { return uint32_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
  return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Perspective depth for a view distance z: 0 at kNear, 1 at kFar, and not linear in between. The
// post at z = 3 gives 1.0025 - 0.1671 = 0.835. z must not be 0.
float DeviceDepth(float z) { return kFar / (kFar - kNear) - kNear * kFar / ((kFar - kNear) * z); }

// The scene and its depth (the device depth in red).
void PaintScene(unsigned w, unsigned h, float tanHalf, Picture& colour, Picture& depth) {
  colour = {w, h, std::vector<uint32_t>(size_t(w) * h)};
  depth = {w, h, std::vector<uint32_t>(size_t(w) * h)};
  const float aspect = float(w) / float(h);
  for (unsigned y = 0; y < h; ++y)
    for (unsigned x = 0; x < w; ++x) {
      // Samples at pixel centres, so u and v stay strictly between 0 and 1.
      const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
      // Sky and sun keep this depth, the far plane.
      float z = kFar;
      uint32_t c;
      if (v < 0.5f) {
        c = Argb(1, 0.35f + 0.3f * v, 0.55f + 0.3f * v, 0.95f);
        // Scaling by the aspect ratio measures both distances in screen heights, so the sun is
        // round at any size. Its radius is the root of 0.004, about 0.063 of the height. The
        // centre (0.72, 0.22) is repeated where the flare is placed.
        const float dx = (u - 0.72f) * aspect, dy = v - 0.22f;
        if (dx * dx + dy * dy < 0.004f) c = Argb(1, 1, 1, 0.95f);
      } else {
        // Ground 1.5 below the eye: the view ray at screen row v meets it at
        // depth 1.5 / ((v - 0.5) * 2 * tanHalf).
        z = std::fmin(kFar, 1.5f / std::fmax((v - 0.5f) * 2.0f * tanHalf, 1e-4f));
        const float worldX = (u - 0.5f) * 2.0f * tanHalf * aspect * z;
        // floor keeps the stripes one unit wide across zero; a plain cast would send both -0.5 and
        // 0.5 to 0 and double the middle stripe. Negative odd numbers give -1 here, which still
        // counts as not a stripe.
        const bool stripe = int(std::floor(worldX)) % 2 == 0;
        c = stripe ? Argb(1, 0.25f, 0.45f, 0.2f) : Argb(1, 0.35f, 0.55f, 0.25f);
      }
      // Comes last so that the post covers both sky and ground, in colour and in depth.
      if (u > 0.2f && u < 0.26f && v > 0.3f) {
        z = 3.0f;
        c = Argb(1, 0.55f, 0.2f, 0.15f);
      }
      colour.At(x, y) = c;
      // Depth is kept in 8 bits: the post's 0.835 is stored as 213, and everything beyond about z
      // = 112 rounds to 255, the same as the sky.
      depth.At(x, y) = Argb(1, DeviceDepth(z), 0, 0);
    }
}

// Returns a texture the caller must release, or null when creation or locking fails; a texture
// that could not be locked is released here.
ITexture2d* Upload(const Picture& p) {
  ITexture2d* t = AfterFXCreateTarget(p.width, p.height, TEXFMT_A8R8G8B8);
  SLockedRect r{};
  if (!t || t->LockSurface(&r, TEXLOCK_READWRITE, 0, 0) != TEXRESULT_SUCCESS) {
    if (t) t->Release();
    return nullptr;
  }
  // Copies row by row because the texture's pitch may be larger than width * 4.
  for (unsigned y = 0; y < p.height; ++y)
    std::memcpy(static_cast<uint8_t*>(r.bits) + size_t(y) * r.pitch, &p.pixels[size_t(y) * p.width], p.width * 4);
  t->UnlockSurface(0, 0);
  return t;
}

// Resizes p to the texture's top level before locking, so on failure p holds zeroed pixels, not a
// picture; check the result before using it.
bool Download(ITexture* t, Picture& p) {
  p = {t->GetWidth(0), t->GetHeight(0), std::vector<uint32_t>(size_t(t->GetWidth(0)) * t->GetHeight(0))};
  SLockedRect r{};
  if (t->LockSurface(&r, TEXLOCK_READONLY, 0, 0) != TEXRESULT_SUCCESS) return false;
  for (unsigned y = 0; y < p.height; ++y)
    std::memcpy(&p.pixels[size_t(y) * p.width], static_cast<uint8_t*>(r.bits) + size_t(y) * r.pitch, p.width * 4);
  t->UnlockSurface(0, 0);
  return true;
}

bool WritePng(const Picture& p, const std::string& path) {
  pl::gfx::Image image;
  pl::gfx::InitImage(&image, pl::gfx::ResourceType::Texture, pl::gfx::Format::A8R8G8B8, p.width, p.height, 1, 1);
  // One block copy, so the image's rows must be packed at width * 4 bytes just as the picture's
  // are.
  std::memcpy(image.At(0, 0).data.data(), p.pixels.data(), p.pixels.size() * 4);
  std::vector<uint8_t> png;
  if (pl::gfx::Failed(pl::gfx::WriteImage(image, pl::gfx::ImageFileFormat::Png, &png))) return false;
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), out) == png.size();
  // Closing comes first so the file is closed even after a short write. Its result counts because
  // buffered data may only reach the disk, and fail, at that point.
  return std::fclose(out) == 0 && written;
}

// A round drop: a hemisphere's normals with water inside the circle.
Picture DropSprite() {
  Picture p{16, 16, std::vector<uint32_t>(256)};
  for (unsigned y = 0; y < 16; ++y)
    for (unsigned x = 0; x < 16; ++x) {
      // Maps the 16 texel centres to -0.9375 to 0.9375 on each axis. A corner has r2 = 1.76, so it
      // lies outside the circle and gets zero alpha.
      const float nx = (x + 0.5f) / 8.0f - 1.0f, ny = (y + 0.5f) / 8.0f - 1.0f, r2 = nx * nx + ny * ny;
      const float nz = r2 < 1.0f ? std::sqrt(1.0f - r2) : 0.0f;
      // Normals run from -1 to 1 and are stored as n * 0.5 + 0.5, so a zero component becomes 128.
      p.At(x, y) = Argb(r2 < 1.0f ? 1.0f : 0.0f, nx * 0.5f + 0.5f, ny * 0.5f + 0.5f, nz * 0.5f + 0.5f);
    }
  return p;
}

// Counts pixels that differ in the masked bits. If the sizes differ, only the shared leading part
// is compared.
unsigned CountChanged(const Picture& a, const Picture& b, uint32_t mask) {
  unsigned n = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) n += (a.pixels[i] & mask) != (b.pixels[i] & mask);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned width = 320, height = 180;
  bool check = false;
  std::string data, outdir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%ux%u", &width, &height) != 2 || width < 16 || height < 16 || width > 4096 ||
          height > 4096) {
        std::cerr << "afxview: --size WxH (16 to 4096)\n";
        return 2;
      }
    } else if (a == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (a == "--check") {
      check = true;
    } else if (outdir.empty() && !a.empty() && a[0] != '-') {
      outdir = a;
    } else {
      // An unknown option, an option without its value or a second folder ends here; clearing
      // outdir leads to the usage message below.
      outdir.clear();
      break;
    }
  }
  if (outdir.empty()) {
    std::cerr << "usage: afxview [--size WxH] [--data DIR] [--check] <outdir>\n";
    return 2;
  }
  // The output folder is named from where the tool started, not from DIR.
  std::string start;
  // If the current folder cannot be read the path stays relative, and would then be resolved
  // against DIR after the change of folder.
  if (outdir[0] != '/' && pl::GetCurrentDir(&start)) outdir = start + "/" + outdir;
  if (!pl::MakeDirectories(outdir.c_str())) {
    std::cerr << "afxview: cannot make " << outdir << "\n";
    return 1;
  }
  if (!data.empty() && !pl::SetCurrentDir(data.c_str())) {
    std::cerr << "afxview: no folder " << data << "\n";
    return 1;
  }
  CPCFileSystem files;
  files.Initialize();
  RegisterAfterEffectClasses();
  pl::gfx::PresentParams pp;
  pp.backBufferWidth = width;
  pp.backBufferHeight = height;
  pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
  pl::gfx::IDevice* native = nullptr;
  std::string reason;
  if (pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &native, &reason))) {
    std::cerr << "afxview: no device: " << reason << "\n";
    files.Destroy();
    return 1;
  }
  int result = 0;
  {
    // The inner block ends this object's life before the native device it works on is released.
    CRenderDevice device;
    pl::gfx::SurfaceDesc desc{};
    CRenderDevice::OnCreateDevice(native, &desc, &device);
    CRenderDevice::OnResetDevice(native, &desc, &device);
    CDX9ResourceCache::GetInstance()->SetEffectWorkingDirectory(TString<char>("Media/Shaders/"));

    auto* camera = static_cast<CCamera*>(CCamera::Create());
    camera->SetProjPerspective(60.0f, float(width) / float(height), kNear, kFar);
    camera->SetViewport(0, 0, width, height);
    // The eye of the painted scene: at the origin, looking along +z.
    camera->SetLocalMatrix(GMatrix(IdentityFlag));
    // Half of the 60 degree field of view given to the camera, about 0.577. Change both together,
    // or the painted depths no longer fit the projection.
    const float tanHalf = std::tan(30.0f * 3.14159265f / 180.0f);
    device.SetTransform(TRANSFORM_PROJECTION, camera->GetProjMatrix());
    device.SetTransform(TRANSFORM_VIEW, camera->GetViewMatrix());

    Picture scene, depth;
    PaintScene(width, height, tanHalf, scene, depth);
    ITexture2d* sceneTexture = Upload(scene);
    ITexture2d* depthTexture = Upload(depth);
    Picture spritePicture = DropSprite();
    ITexture2d* sprite = Upload(spritePicture);
    // A soft round glow for the flares.
    Picture glow{32, 32, std::vector<uint32_t>(32 * 32)};
    for (unsigned y = 0; y < 32; ++y)
      for (unsigned x = 0; x < 32; ++x) {
        const float dx = (x + 0.5f) / 16.0f - 1.0f, dy = (y + 0.5f) / 16.0f - 1.0f;
        // White throughout, with the shape in alpha: about 0.96 next to the centre, falling
        // linearly to 0 at the rim and clamped to 0 in the corners.
        glow.At(x, y) = Argb(std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy)), 1, 1, 1);
      }
    ITexture2d* flareTexture = Upload(glow);
    if (!sceneTexture || !depthTexture || !sprite || !flareTexture || !WritePng(scene, outdir + "/scene.png")) {
      std::cerr << "afxview: cannot prepare the scene\n";
      // No early return: the loop below stops at once on a non-zero result and the clean-up still
      // runs.
      result = 1;
    }

    // The name serves as output file name, message label and scene label. Depthinverter is judged
    // by alpha alone, the others by colour alone.
    struct Run {
      const char* name;
      uint32_t id;
      uint32_t mask;  // the channels the effect is meant to change
    } runs[] = {{"bloom", ClassId::AFX_EffectBased_Bloom, 0x00FFFFFFu},
                {"dof", ClassId::AFX_EffectBased_DOF, 0x00FFFFFFu},
                {"fog", ClassId::AFX_EffectBased_Fog, 0x00FFFFFFu},
                {"depthinverter", ClassId::AFX_EffectBased_DepthInverter, 0xFF000000u},
                {"motionblur", ClassId::AFX_EffectBased_MotionBlur, 0x00FFFFFFu},
                {"waterdrops", ClassId::AFX_EffectBased_WaterDrops, 0x00FFFFFFu},
                {"flare", ClassId::AFX_EffectBased_Flare, 0x00FFFFFFu}};
    for (const Run& run : runs) {
      if (result) break;
      AfterFXBase* fx = AfterFXManager::Create(run.id);
      // Starts as a copy of the scene, so pixels the effect leaves alone compare as unchanged.
      ITexture2d* out = Upload(scene);
      if (!fx || !fx->GetEffect() || !out) {
        std::cerr << "afxview: " << run.name << " did not load\n";
        result = 1;
      } else {
        CRenderDeviceTargetContext targets;
        targets.OpenContext(&device);
        ITexture* list[1] = {out};
        targets.SetRenderTarget(list, 1, device.GetDepthStencilBuffer(SURFACEMODE_DEFAULT), 0);
        device.ClearRenderTarget(2, GColor(0xFF000000u), 1.0f, 0);
        device.BeginScene(run.name);
        // The object's real type selects the set-up; Render is then called the same way for all of
        // them.
        if (auto* bloom = dynamic_cast<AFX_EffectBased_Bloom*>(fx)) {
          bloom->SetInputTexture(sceneTexture);
          bloom->SetBloomStart(0.8f);
          bloom->SetBloomMode(AFX_EffectBased_Bloom::MODE_BRIGHT);
        } else if (auto* dof = dynamic_cast<AFX_EffectBased_DOF*>(fx)) {
          dof->SetTextures(sceneTexture, depthTexture);
          // The same distance as the painted post, so the focus lies on it.
          dof->SetZFocus(3.0f);
          dof->SetMaxRange(30.0f);
        } else if (auto* fog = dynamic_cast<AFX_EffectBased_Fog*>(fx)) {
          fog->SetCamera(*camera);
          fog->SetInputTexture(sceneTexture);
          fog->SetInputDepthTexture(depthTexture);
          fog->SetDensity(0.03f);
          fog->SetStrength(0.9f);
        } else if (auto* inverter = dynamic_cast<AFX_EffectBased_DepthInverter*>(fx)) {
          inverter->SetCamera(*camera);
          inverter->SetInputDepthTexture(depthTexture);
        } else if (auto* blur = dynamic_cast<AFX_EffectBased_MotionBlur*>(fx)) {
          blur->SetInputTexture(sceneTexture);
          blur->SetInputDepthTexture(depthTexture);
          blur->SetSmoothing(false, 0.0f);
          // Hands over the camera twice, first at the origin and then turned by 0.04 radians and
          // shifted by 0.3, so there is movement to blur.
          blur->SetCamera(*camera, false);
          GMatrix moved;
          moved.BuildRotationOnYAxisRad(0.04f);
          moved.SetTranslation(GVector3(0.3f, 0.0f, 0.0f));
          camera->SetLocalMatrix(moved);
          blur->SetCamera(*camera, false);
          // Restores the shared camera, which the Render call below and the later effects use.
          camera->SetLocalMatrix(GMatrix(IdentityFlag));
        } else if (auto* drops = dynamic_cast<AFX_EffectBased_WaterDrops*>(fx)) {
          drops->SetDropSprite(sprite);
          drops->SetInputTexture(sceneTexture);
          drops->SetLightDirInViewSpace(GVector3(0.4f, 0.6f, 0.7f).Normalized());
          drops->BeginDropUpdate(&device);
          const float spots[][3] = {{0.2f, 0.3f, 1.5f}, {0.55f, 0.6f, 1.0f}, {0.8f, 0.4f, 2.0f}, {0.35f, 0.8f, 1.2f}};
          for (const auto& s : spots) drops->DrawDrop(s[0], s[1], 1.0f, s[2]);
          drops->EndDropUpdate();
        } else if (auto* flare = dynamic_cast<AFX_EffectBased_Flare*>(fx)) {
          flare->Initialize(&device, false);
          // The sun's screen position pushed out to a far world point (the
          // camera's X axis points to the screen's left).
          const float z = 150.0f, aspect = float(width) / float(height);
          // At 320x180 this is about (-67.7, 48.5, 150), inside the far plane of 200. The
          // constants 0.72 and 0.22 must match the sun in PaintScene.
          flare->SetPosition(GVector3(-(0.72f - 0.5f) * 2.0f * tanHalf * aspect * z, (0.5f - 0.22f) * 2.0f * tanHalf * z, z));
          flare->AddFlare(GVector4(1.0f, 0.95f, 0.8f, 0.9f), 0.12f, 1.0f, true, flareTexture);
          flare->AddFlare(GVector4(0.6f, 0.8f, 1.0f, 0.4f), 0.05f, 0.4f, true, flareTexture);
          flare->AddFlare(GVector4(1.0f, 0.6f, 0.3f, 0.3f), 0.08f, -0.5f, true, flareTexture);
          device.SetTransform(TRANSFORM_VIEW, camera->GetViewMatrix());
          flare->SetOccluderSize(0.02f);
          // The occlusion pass is drawn before it is checked, and both come before the flare's
          // Render.
          flare->RenderOcclusion(&device, 0.0f, true);
          flare->CheckOcclusion(0.1f, true);
        }
        fx->Render(&device, camera, 0);
        device.EndScene();
        targets.CloseContext();
        // Read back only after the scene has ended and the target context is closed.
        Picture picture;
        const bool read = Download(out, picture);
        const unsigned changed = read ? CountChanged(scene, picture, run.mask) : 0;
        if (!read || !WritePng(picture, outdir + "/" + run.name + ".png")) {
          std::cerr << "afxview: cannot write " << run.name << ".png\n";
          result = 1;
        }
        if (check) {
          std::cout << run.name << ": " << changed << " pixels changed\n";
          // Only --check turns an unchanged picture into a failure, which also ends the loop.
          if (changed == 0) result = 1;
        }
      }
      // A failed load also arrives here, so either pointer may be null.
      if (out) out->Release();
      if (fx) fx->Release();
    }
    for (ITexture2d* t : {sceneTexture, depthTexture, sprite, flareTexture})
      if (t) t->Release();
    camera->Release();
    // Unbinds the buffers before the device is torn down, so none stays bound to it.
    device.SetVertexBuffers(CGrowableArray<IVertexBuffer*>());
    device.SetIndexBuffer(nullptr);
    // Undoes the reset and create calls in reverse order.
    CRenderDevice::OnLostDevice(&device);
    CRenderDevice::OnDestroyDevice(&device);
  }
  pl::gfx::SafeRelease(native);
  files.Destroy();
  return result;
}
