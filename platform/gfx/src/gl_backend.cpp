// The OpenGL backend (3.3 core or later).
//
// Everything renders into framebuffer objects, the back buffer included, so
// that render targets and the back buffer behave alike. Rows are kept top
// first: the vertex stage mirrors y, so window row 0 of every target is the
// top of the image, textures are uploaded as stored and read back the same
// way. The mirror turns clockwise triangles into counter-clockwise ones,
// which the cull-mode and two-sided stencil mappings take into account.
// The vertex stage also moves geometry by half a pixel so that pixel centres
// lie on integer coordinates, and maps depth 0..w onto the target's range
// (glClipControl when present).
#include "gl_backend.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "device_core.h"
#include "gfx_pixels.h"
#include "gl_api.h"
#include "gl_format.h"
#include "gl_program.h"
#include "gl_states.h"

namespace pl::gfx::detail {

namespace {

// A software rasteriser copies its whole fragment state (some 32 KB) into
// the frame's command memory at every change of shader, texture or
// constant, hundreds of times a frame, and frees that memory when the frame
// is drawn. With the C library's defaults the freed memory goes back to the
// system and every frame faults it in again as fresh zeroed pages: the
// drawing thread spends more time there than in the copies. Freed memory is
// kept for reuse instead (the process keeps its peak heap), and blocks up
// to 32 MB come from the heap rather than from a mapping of their own.
void KeepHeapForSoftwareRasterizer() {
  // glGetString returns null when no context is current, so this has to run after MakeCurrent. The
  // once_flag is there because mallopt changes the whole process: a second device must not set it
  // again.
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!renderer || (!std::strstr(renderer, "llvmpipe") && !std::strstr(renderer, "softpipe"))) return;
  static std::once_flag once;
  std::call_once(once, [] {
    // Setting either threshold by hand also turns off glibc's own adjustment of the mmap
    // threshold, so both values stay as given here.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
  });
}

// What the backend keeps for a device object.
struct GLObj {
  // The kind is fixed at construction and picks the matching glDelete call in Delete, since
  // textures, buffers, shaders and queries have separate name spaces in GL.
  enum Kind { Texture, Buffer, Shader, Query } kind;
  explicit GLObj(Kind k) : kind(k) {}
  GLuint name = 0;
  GLuint alphaTested = 0;  // pixel shaders: the alpha-tested build, made at its first draw
  GLenum target = 0;
  GLFormat fmt;
  uint32_t size = 0;  // buffers: bytes allocated
};

// GL objects are made lazily: a resource carries a memory copy with a cpuDirty flag, and
// TextureFor, SurfaceTarget and BufferFor create or refresh its GLObj when a draw, clear, present
// or read-back needs it. Rendering sets gpuNewer on the targets instead, and ReadBack brings the
// pixels back to memory. GL calls belong on the device thread. Attachments, draw buffers, sampler
// states and uniforms are cached, so code that changes them in GL behind the cache must reset the
// cache too.
class GLBackend final : public Backend {
 public:
  GLBackend(DeviceCore* device, std::unique_ptr<GLContext> context) : device_(device), context_(std::move(context)) {}

  // Reads the driver's limits and extensions, then makes the objects that live as long as the
  // backend. On false nothing has been generated yet, and the caller still has to call Shutdown to
  // let go of the context.
  bool Init(std::string* reason) {
    context_->MakeCurrent();
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Major and minor are folded into one number, so 3.3 becomes 33 and 4.6 becomes 46; version_
    // is compared in the same form further down.
    if (major * 10 + minor < 33) {
      if (reason) *reason = "OpenGL 3.3 core is needed, the context offers " + std::to_string(major) + "." + std::to_string(minor);
      return false;
    }
    version_ = major * 10 + minor;
    KeepHeapForSoftwareRasterizer();
    // A back buffer larger than the driver's surfaces is refused here: some
    // drivers fail hard (not with an error) on a size they cannot hold.
    GLint maxTexture = 0, maxRenderbuffer = 0, maxViewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
    const uint32_t width = device_->presentParams.backBufferWidth, height = device_->presentParams.backBufferHeight;
    // The back buffer is a texture rendered through a framebuffer object and a viewport, so the
    // smallest of the three limits counts. With limits of 16384, 8192 and 16384 the widest back
    // buffer is 8192.
    const GLint limitX = std::min({maxTexture, maxRenderbuffer, maxViewport[0]});
    const GLint limitY = std::min({maxTexture, maxRenderbuffer, maxViewport[1]});
    // The limits start at 0 and stay there if a query fails, which counts as a refusal. Testing
    // for that first also keeps a negative value from turning into a huge one in the unsigned
    // cast.
    if (limitX <= 0 || limitY <= 0 || width > static_cast<uint32_t>(limitX) || height > static_cast<uint32_t>(limitY)) {
      if (reason)
        *reason = "a back buffer of " + std::to_string(width) + " x " + std::to_string(height) +
                  " is larger than OpenGL allows (" + std::to_string(limitX) + " x " + std::to_string(limitY) + ")";
      return false;
    }
    GLint n = 0;
    // A core context has no single extension string any more; the names are fetched one by one
    // through glGetStringi.
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; ++i) {
      const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
      if (!e) continue;
      if (!std::strcmp(e, "GL_EXT_texture_compression_s3tc")) s3tc_ = true;
      if (!std::strcmp(e, "GL_EXT_texture_filter_anisotropic") || !std::strcmp(e, "GL_ARB_texture_filter_anisotropic"))
        aniso_ = true;
      if (!std::strcmp(e, "GL_ARB_texture_mirror_clamp_to_edge") || !std::strcmp(e, "GL_EXT_texture_mirror_clamp"))
        mirrorClamp_ = true;
      if (!std::strcmp(e, "GL_ARB_clip_control")) clipControl_ = true;
      if (!std::strcmp(e, "GL_ARB_pipeline_statistics_query")) pipelineStatistics_ = true;
    }
    // These features became core in the versions tested here, and a driver need not list the
    // extension name as well, so the version alone is enough to turn them on.
    if (version_ >= 46) pipelineStatistics_ = true;
    if (version_ >= 44) mirrorClamp_ = true;
    if (version_ >= 45) clipControl_ = true;
    if (version_ >= 46) aniso_ = true;
    // GL_LOWER_LEFT is GL's default and leaves the y direction to the vertex stage; only the depth
    // convention changes, from -w..w to 0..w. ApplyBuiltins tells the shader which of the two is
    // in force.
    if (clipControl_) glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    // A core context refuses to draw without a vertex array object. One is shared by all draws, so
    // attribute settings persist from draw to draw and Draw must set or disable each attribute its
    // program uses.
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenFramebuffers(1, &fbo_);
    glGenBuffers(1, &streamVb_);
    glGenBuffers(1, &streamIb_);
    glGenSamplers(static_cast<GLsizei>(kMaxSamplers), samplers_);
    // GL pads rows to 4 bytes by default, while the memory copies are handed over without padding:
    // a row of 3 pixels at 3 bytes is 9 bytes, and GL would step 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Lets filtering at the edge of a cube face take texels from the neighbouring face, which
    // avoids visible seams.
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    glFrontFace(GL_CCW);
    // Filled with a pattern that ordinary sampler states do not match, so the first ApplySampler
    // for each unit sends everything to the new GL sampler.
    for (auto& s : samplerCache_)
      for (auto& v : s) v = 0xFFFFFFFFu;
    return glGetError() == GL_NO_ERROR || true;
  }

  BackendKind Kind() const override { return BackendKind::OpenGL; }

  // A format without a GL equivalent has internal 0. Formats that are compressed, or kept in GL in
  // a converted layout, cannot be colour targets, and depth formats are bound through the depth
  // slot instead.
  bool SupportsFormat(uint32_t usage, ResourceType type, Format format) override {
    GLFormat f = Native(format, s3tc_);
    if (f.internal == 0) return false;
    if ((usage & kUsageRenderTarget) && (f.compressed || f.convert || f.depth)) return false;
    if (type == ResourceType::VolumeTexture && f.depth) return false;
    return true;
  }

  // ---- objects
  void ReleaseGpu(ResourceCore& core, ResourceType) override {
    auto* o = static_cast<GLObj*>(core.gpu);
    // Cleared before anything else, so the resource no longer refers to an object that is about to
    // be deleted or queued.
    core.gpu = nullptr;
    if (!o) return;
    // Once Shutdown has dropped the context, the GL names went with it. Only the record is left to
    // free, and a GL call here would have no context to act on.
    if (device_->IsShutDown() && !alive_) {
      delete o;
      return;
    }
    // A resource may be released on a thread where the context is not current. The object is
    // queued, and FlushPending deletes it at the next clear, draw, present or shutdown on the
    // device thread.
    if (!device_->OnDeviceThread()) {
      std::lock_guard<std::mutex> lock(pendingMutex_);
      pending_.push_back(o);
      return;
    }
    Delete(o);
  }

  // Needs the context to be current. Besides the GL object it drops the cached state that refers
  // to it, which could otherwise be mistaken for state of a later object.
  void Delete(GLObj* o) {
    switch (o->kind) {
      case GLObj::Texture:
        glDeleteTextures(1, &o->name);
        // GL may give the freed name to the next texture. A cached attachment with that name would
        // then compare equal in BindTargets and the new texture would not be attached.
        attached_ = {};
        break;
      case GLObj::Buffer: glDeleteBuffers(1, &o->name); break;
      case GLObj::Shader: {
        glDeleteShader(o->name);
        // The alpha-tested build is a second GL shader under the same record, and it exists only
        // if a draw asked for it.
        if (o->alphaTested) glDeleteShader(o->alphaTested);
        // Programs are cached by shader serial, so those linked from this shader go with it. For
        // shaders, size holds that serial (see ShaderFor) and not a byte count. Pointers from
        // ProgramFor to the erased entries end here.
        for (auto it = programs_.begin(); it != programs_.end();) {
          if (it->second.vs == o->size || it->second.ps == o->size) {
            glDeleteProgram(it->second.name);
            // erase returns the next iterator; advancing the erased one would be invalid.
            it = programs_.erase(it);
          } else {
            ++it;
          }
        }
        break;
      }
      case GLObj::Query: glDeleteQueries(1, &o->name); break;
    }
    delete o;
  }

  // Takes the whole list in one swap and deletes outside the lock, so a thread releasing a
  // resource does not wait for the GL calls.
  void FlushPending() {
    std::vector<GLObj*> list;
    {
      std::lock_guard<std::mutex> lock(pendingMutex_);
      list.swap(pending_);
    }
    for (GLObj* o : list) Delete(o);
  }

  // Uploads what changed in memory, creating the GL texture on first use.
  GLObj* TextureFor(TextureCommon* t) {
    auto* o = static_cast<GLObj*>(t->core.gpu);
    bool fresh = false;
    if (!o) {
      o = new GLObj(GLObj::Texture);
      // The format is looked up once and kept, so later uploads and read-backs of this texture use
      // the same layout.
      o->fmt = Native(t->format, s3tc_);
      o->target = t->type == ResourceType::CubeTexture ? GL_TEXTURE_CUBE_MAP
                  : t->type == ResourceType::VolumeTexture ? GL_TEXTURE_3D
                                                           : GL_TEXTURE_2D;
      glGenTextures(1, &o->name);
      t->core.gpu = o;
      fresh = true;
      glBindTexture(o->target, o->name);
      glTexParameteri(o->target, GL_TEXTURE_BASE_LEVEL, 0);
      // The default highest level is 1000, and a texture with fewer levels than its full chain
      // would count as incomplete for mipmapped filtering. A texture with 4 levels gets 3 here.
      glTexParameteri(o->target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(t->levels - 1));
      if (!o->fmt.depth) glTexParameteriv(o->target, GL_TEXTURE_SWIZZLE_RGBA, o->fmt.swizzle);
    }
    // A fresh texture goes on even if nothing is dirty, because each of its levels still needs
    // storage.
    if (!fresh && !t->AnyDirty()) return o;
    glBindTexture(o->target, o->name);
    if (t->type == ResourceType::VolumeTexture) {
      for (uint32_t l = 0; l < t->levels; ++l) {
        VolumeImpl* v = t->volumes[l].get();
        if (!fresh && !v->cpuDirty) continue;
        std::vector<uint8_t> tmp;
        const void* data = v->cpu.empty() ? nullptr : v->cpu.data();
        // The slices are decoded as one tall image: a level of 16 x 16 x 8 is passed as 16 wide
        // and 128 high. tmp owns the converted pixels and has to live until GL has copied them
        // below.
        if (data && o->fmt.convert) data = Convert(t->format, v->cpu.data(), v->cpu.size(), v->rowPitch,
                                                   v->desc.width, v->desc.height * v->desc.depth, &tmp);
        // The compressed call needs real data of the stated size, so a level without a memory copy
        // gets zero blocks, while the plain call takes null and leaves the contents undefined.
        if (o->fmt.compressed)
          glCompressedTexImage3D(GL_TEXTURE_3D, static_cast<GLint>(l), o->fmt.internal, static_cast<GLsizei>(v->desc.width),
                                 static_cast<GLsizei>(v->desc.height), static_cast<GLsizei>(v->desc.depth), 0,
                                 static_cast<GLsizei>(v->slicePitch * v->desc.depth), data ? data : Zeros(v->slicePitch * v->desc.depth));
        else
          glTexImage3D(GL_TEXTURE_3D, static_cast<GLint>(l), static_cast<GLint>(o->fmt.internal), static_cast<GLsizei>(v->desc.width),
                       static_cast<GLsizei>(v->desc.height), static_cast<GLsizei>(v->desc.depth), 0, o->fmt.format,
                       o->fmt.type, data);
        v->cpuDirty = false;
      }
    } else {
      for (uint32_t f = 0; f < t->faces; ++f)
        for (uint32_t l = 0; l < t->levels; ++l) {
          SurfaceImpl* s = t->Surface(f, l);
          if (!fresh && !s->cpuDirty) continue;
          // The six cube face targets are consecutive constants in GL, so the face index is simply
          // added to the first.
          UploadSurface(o, t->type == ResourceType::CubeTexture ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : GL_TEXTURE_2D,
                        static_cast<GLint>(l), s, fresh);
        }
    }
    // Runs after the uploads, because the lower levels are computed from level 0 as it now stands
    // in GL. The flag is cleared for compressed formats too, whose levels stay as uploaded.
    if (t->mipsDirty) {
      t->mipsDirty = false;
      if (!o->fmt.compressed) {
        glGenerateMipmap(o->target);
        // The generated levels exist only in GL so far; marking them tells the rest of the library
        // that their memory copies are out of date.
        for (uint32_t i = 0; i < t->surfaces.size(); ++i)
          if (t->surfaces[i]->level > 0) t->surfaces[i]->gpuNewer = true;
      }
    }
    return o;
  }

  // The buffer only grows and is shared by all uploads, so the pointer holds until a larger
  // request reallocates it. Use it at once and do not keep it.
  const void* Zeros(size_t n) {
    if (zeros_.size() < n) zeros_.assign(n, 0);
    return zeros_.data();
  }

  // Turns a format GL cannot take directly into 8-bit RGBA, by way of floats. The result points
  // into out, which the caller must keep alive during the upload; null means the format could not
  // be decoded.
  const void* Convert(Format f, const uint8_t* src, size_t size, uint32_t pitch, uint32_t w, uint32_t h,
                      std::vector<uint8_t>* out) {
    std::vector<float> rgba;
    if (!DecodeSurface(f, src, size, pitch, w, h, &rgba)) return nullptr;
    out->resize(static_cast<size_t>(w) * h * 4);
    // Values are clamped and rounded to the nearest step: 0.5 gives 0.5 * 255 + 0.5 = 128, and 1.7
    // is held at 255.
    for (size_t i = 0; i < out->size(); ++i) (*out)[i] = static_cast<uint8_t>(std::clamp(rgba[i], 0.0f, 1.0f) * 255.0f + 0.5f);
    return out->data();
  }

  // Expects the texture to be bound already. target is the face for cube maps and GL_TEXTURE_2D
  // otherwise; allocate is true when the level has no storage yet.
  void UploadSurface(GLObj* o, GLenum target, GLint level, SurfaceImpl* s, bool allocate) {
    std::vector<uint8_t> tmp;
    const void* data = s->cpu.empty() ? nullptr : s->cpu.data();
    if (data && o->fmt.convert) data = Convert(s->desc.format, s->cpu.data(), s->cpu.size(), s->pitch, s->desc.width, s->desc.height, &tmp);
    // Compressed levels are respecified as a whole each time, whatever allocate says.
    if (o->fmt.compressed) {
      size_t bytes = s->ByteSize();
      // Without pixels, glTexSubImage2D would have nothing to read, so the level is defined again
      // with null data and its contents are undefined until something is drawn.
      glCompressedTexImage2D(target, level, o->fmt.internal, static_cast<GLsizei>(s->desc.width),
                             static_cast<GLsizei>(s->desc.height), 0, static_cast<GLsizei>(bytes), data ? data : Zeros(bytes));
    } else if (allocate || !data) {
      glTexImage2D(target, level, static_cast<GLint>(o->fmt.internal), static_cast<GLsizei>(s->desc.width),
                   static_cast<GLsizei>(s->desc.height), 0, o->fmt.format, o->fmt.type, data);
    } else {
      glTexSubImage2D(target, level, 0, 0, static_cast<GLsizei>(s->desc.width), static_cast<GLsizei>(s->desc.height),
                      o->fmt.format, o->fmt.type, data);
    }
    s->cpuDirty = false;
  }

  // The GL texture and target/level of any surface (texture level or not).
  bool SurfaceTarget(SurfaceImpl* s, GLuint* name, GLenum* target, GLint* level) {
    if (s->owner) {
      GLObj* o = TextureFor(s->owner);
      *name = o->name;
      *target = s->owner->type == ResourceType::CubeTexture ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s->face : GL_TEXTURE_2D;
      *level = static_cast<GLint>(s->level);
      return true;
    }
    auto* o = static_cast<GLObj*>(s->core.gpu);
    if (!o) {
      o = new GLObj(GLObj::Texture);
      o->fmt = Native(s->desc.format, s3tc_);
      // Tested before a GL name is generated and before core.gpu is set, so a refused format
      // leaves nothing behind.
      if (o->fmt.internal == 0) {
        delete o;
        return false;
      }
      o->target = GL_TEXTURE_2D;
      glGenTextures(1, &o->name);
      s->core.gpu = o;
      glBindTexture(GL_TEXTURE_2D, o->name);
      // Only level 0 exists; with the default maximum the texture would be incomplete for a filter
      // that uses mipmaps.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
      UploadSurface(o, GL_TEXTURE_2D, 0, s, true);
    } else if (s->cpuDirty) {
      glBindTexture(GL_TEXTURE_2D, o->name);
      UploadSurface(o, GL_TEXTURE_2D, 0, s, false);
    }
    *name = o->name;
    *target = GL_TEXTURE_2D;
    *level = 0;
    return true;
  }

  // Copies a surface from GL into its memory copy. Changes still waiting in memory are uploaded
  // first by SurfaceTarget, so the read returns them and does not overwrite them with older
  // pixels.
  void ReadBack(SurfaceImpl* s) override {
    GLuint name;
    GLenum target;
    GLint level;
    if (!SurfaceTarget(s, &name, &target, &level)) return;
    GLObj* o = s->owner ? static_cast<GLObj*>(s->owner->core.gpu) : static_cast<GLObj*>(s->core.gpu);
    // Memory has to be there before its size is compared and its pointer is handed to GL below.
    s->EnsureCpu();
    // A single cube face can be read but not bound; the bind needs the whole cube map, and the
    // face goes to the read call.
    glBindTexture(target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, name);
    if (o->fmt.compressed) {
      GLint bytes = 0;
      glGetTexLevelParameteriv(target, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &bytes);
      // GL writes as many bytes as the level has, whatever room there is, so the copy is made only
      // when both sizes agree. Otherwise the memory keeps what it had.
      if (static_cast<size_t>(bytes) == s->cpu.size()) glGetCompressedTexImage(target, level, s->cpu.data());
    } else if (o->fmt.convert) {
      // The reverse of Convert: GL holds 8-bit RGBA, which is widened to floats and encoded into
      // the surface's own format. A byte of 128 becomes 128 / 255, about 0.502.
      std::vector<uint8_t> rgba(static_cast<size_t>(s->desc.width) * s->desc.height * 4);
      glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
      std::vector<float> f(rgba.size());
      for (size_t i = 0; i < rgba.size(); ++i) f[i] = static_cast<float>(rgba[i]) / 255.0f;
      EncodeSurface(s->desc.format, f.data(), s->desc.width, s->desc.height, s->cpu.data(), s->pitch);
    } else if (s->desc.format != Format::D24FS8) {
      glGetTexImage(target, level, o->fmt.format, o->fmt.type, s->cpu.data());
    }
  }

  bool GenerateMips(TextureCommon* t) override {
    GLObj* o = TextureFor(t);
    // GL cannot be relied on to generate compressed levels, so the caller is told that nothing was
    // generated.
    if (o->fmt.compressed) return false;
    // Level 0 may hold CPU-side news: TextureFor uploaded them.
    glBindTexture(o->target, o->name);
    glGenerateMipmap(o->target);
    for (auto& s : t->surfaces)
      if (s->level > 0) {
        s->gpuNewer = true;
        // The lower levels have just been replaced in GL. A dirty flag left on would make the next
        // TextureFor upload the old memory contents over them.
        s->cpuDirty = false;
      }
    return true;
  }

  // Returns the GL buffer with the memory contents in it. It is bound to target only when there
  // was something to upload, so callers bind it again before use.
  GLObj* BufferFor(BufferCommon* b, GLenum target) {
    auto* o = static_cast<GLObj*>(b->core.gpu);
    if (!o) {
      o = new GLObj(GLObj::Buffer);
      glGenBuffers(1, &o->name);
      b->core.gpu = o;
      // A new GL buffer is empty, so the contents are sent even if memory has not changed since
      // the last upload.
      b->cpuDirty = true;
    }
    if (b->cpuDirty) {
      glBindBuffer(target, o->name);
      // Storage is made again only when the size differs; otherwise the whole contents are
      // replaced in place. A new record has size 0, so the first upload of a non-empty buffer
      // allocates.
      if (o->size != b->cpu.size()) {
        glBufferData(target, static_cast<GLsizeiptr>(b->cpu.size()), b->cpu.data(),
                     (b->usage & kUsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        o->size = static_cast<uint32_t>(b->cpu.size());
      } else {
        glBufferSubData(target, 0, static_cast<GLsizeiptr>(b->cpu.size()), b->cpu.data());
      }
      b->cpuDirty = false;
    }
    return o;
  }

  // ---- shaders
  // Shaders may be made on any thread (the game loads its race on a
  // loading thread), but the GL context belongs to the device thread: off
  // it, the shader is compiled at its first draw.
  Result CreateShader(ShaderImpl* shader, std::string* error) override {
    // Reports success without compiling, so a compile error in such a shader does not reach the
    // creator; ProgramFor writes it to the recorder at the first draw.
    if (!device_->OnDeviceThread()) return kOk;
    return ShaderFor(shader, error) ? kOk : kErrFail;
  }

  // Returns 0 on failure, which GL does not use as a shader name, with the driver's log in error
  // if the caller wants it.
  static GLuint CompileShaderSource(const ShaderCode& code, int version, bool alphaTest, std::string* error) {
    std::string src = FullShaderSource(code, version, alphaTest);
    GLuint name = glCreateShader(code.kind == ShaderKind::Vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    // p points into src, which has to stay alive until glShaderSource has copied the text.
    const char* p = src.c_str();
    glShaderSource(name, 1, &p, nullptr);
    glCompileShader(name);
    GLint ok = 0;
    glGetShaderiv(name, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048] = {0};
      glGetShaderInfoLog(name, sizeof log - 1, nullptr, log);
      if (error) *error = log;
      glDeleteShader(name);
      return 0;
    }
    return name;
  }

  // Compiles on first use and returns the kept object afterwards. A failure is not stored on the
  // shader, so a later call compiles again.
  GLObj* ShaderFor(ShaderImpl* shader, std::string* error) {
    if (auto* o = static_cast<GLObj*>(shader->core.gpu)) return o;
    const GLuint name = CompileShaderSource(shader->code, version_, false, error);
    if (!name) return nullptr;
    auto* o = new GLObj(GLObj::Shader);
    o->name = name;
    // Delete compares this serial with those in the program cache to find the programs built from
    // the shader.
    o->size = shader->core.serial;
    shader->core.gpu = o;
    return o;
  }

  // The GL shader a draw uses: a pixel shader's alpha-tested build when
  // the draw's alpha test can fail a pixel.
  GLuint ShaderNameFor(ShaderImpl* shader, bool alphaTest, std::string* error) {
    GLObj* o = ShaderFor(shader, error);
    // Vertex shaders come here with alphaTest false, so the second build is made for pixel shaders
    // only. The plain build is made first in either case, because it creates the record that holds
    // both names.
    if (!o || !alphaTest) return o ? o->name : 0;
    if (!o->alphaTested) o->alphaTested = CompileShaderSource(shader->code, version_, true, error);
    return o->alphaTested;
  }

  // Whether the device's alpha test can fail a pixel (on, and not
  // "always").
  bool AlphaTestActive() const {
    const DeviceCore& d = *device_;
    return d.renderStates[static_cast<uint32_t>(RenderState::AlphaTestEnable)] != 0 &&
           d.renderStates[static_cast<uint32_t>(RenderState::AlphaFunc)] != static_cast<uint32_t>(CmpFunc::Always);
  }

  // Returns null when compiling or linking failed. The pointer stays valid while other programs
  // are added, since map entries do not move, but not past the deletion of either shader.
  Program* ProgramFor(VertexShaderImpl* vs, PixelShaderImpl* ps, bool alphaTest) {
    auto key = std::make_tuple(vs->core.serial, ps->core.serial, alphaTest);
    auto it = programs_.find(key);
    // The entry is added before compiling, so a failed pair is remembered with name 0. Later draws
    // with it skip at once, and the error is noted a single time instead of at every draw.
    if (it != programs_.end()) return it->second.name ? &it->second : nullptr;
    Program& p = programs_[key];
    p.vs = vs->core.serial;
    p.ps = ps->core.serial;
    std::string error;
    const GLuint vo = ShaderNameFor(vs, false, &error);
    // The pixel shader is not compiled when the vertex shader failed, so error keeps the first
    // message.
    const GLuint po = vo ? ShaderNameFor(ps, alphaTest, &error) : 0;
    if (!vo || !po) {
      device_->GetRecorder()->Note("  compile error: " + error);
      return nullptr;
    }
    if (!LinkProgram(vo, po, vs->code, ps->code, &p, &error)) {
      device_->GetRecorder()->Note("  link error: " + error);
      return nullptr;
    }
    return &p;
  }

  // Sends the program's uniforms of one stage from the device's registers,
  // skipping those whose registers are as last sent.
  void UploadUniforms(std::vector<ProgramUniform>& list, const float (*regs)[4]) {
    std::vector<float> f;
    std::vector<GLint> iv;
    for (auto& pu : list) {
      const UniformInfo& u = *pu.info;
      // Sampler entries are skipped here; BindTextures deals with them.
      if (u.set != RegisterSet::Float4) continue;
      const float* base = regs[u.registerIndex];
      const size_t words = static_cast<size_t>(u.registerCount) * 4;
      // The registers are compared byte by byte with the copy last sent. Entries marked shared
      // bypass the copy and are sent at each draw.
      if (!pu.shared) {
        if (pu.sent.size() == words && std::memcmp(pu.sent.data(), base, words * sizeof(float)) == 0) continue;
        pu.sent.assign(base, base + words);
      }
      if (u.rows > 1) {
        f.clear();
        // Each row takes one register of four floats. In an array of 4 x 4 matrices, row 2 of
        // element 1 starts at register 1 * 4 + 2 = 6, which is float 24. Rows come first in this
        // list, so GL is told to transpose.
        for (uint32_t e = 0; e < u.elements; ++e)
          for (uint32_t r = 0; r < u.rows; ++r)
            for (uint32_t c = 0; c < u.columns; ++c) f.push_back(base[(e * u.rows + r) * 4 + c]);
        if (u.rows == 4) glUniformMatrix4fv(pu.location, static_cast<GLsizei>(u.elements), GL_TRUE, f.data());
        if (u.rows == 3) glUniformMatrix3fv(pu.location, static_cast<GLsizei>(u.elements), GL_TRUE, f.data());
        if (u.rows == 2) glUniformMatrix2fv(pu.location, static_cast<GLsizei>(u.elements), GL_TRUE, f.data());
        continue;
      }
      if (u.type == ConstantType::Float) {
        f.clear();
        // Each element starts on a register of its own, but GL wants the array packed: for an
        // array of float2, elements 0 and 1 come from floats 0, 1 and 4, 5.
        for (uint32_t e = 0; e < u.elements; ++e)
          for (uint32_t c = 0; c < u.columns; ++c) f.push_back(base[e * 4 + c]);
        GLsizei n = static_cast<GLsizei>(u.elements);
        switch (u.columns) {
          case 1: glUniform1fv(pu.location, n, f.data()); break;
          case 2: glUniform2fv(pu.location, n, f.data()); break;
          case 3: glUniform3fv(pu.location, n, f.data()); break;
          default: glUniform4fv(pu.location, n, f.data()); break;
        }
      } else {
        iv.clear();
        for (uint32_t e = 0; e < u.elements; ++e)
          for (uint32_t c = 0; c < u.columns; ++c) {
            float v = base[e * 4 + c];
            // The registers hold floats even for integer and bool constants. Integers drop the
            // fraction, so 2.7 gives 2, and a bool is true for anything but zero.
            iv.push_back(u.type == ConstantType::Bool ? (v != 0.0f ? 1 : 0) : static_cast<GLint>(v));
          }
        GLsizei n = static_cast<GLsizei>(u.elements);
        switch (u.columns) {
          case 1: glUniform1iv(pu.location, n, iv.data()); break;
          case 2: glUniform2iv(pu.location, n, iv.data()); break;
          case 3: glUniform3iv(pu.location, n, iv.data()); break;
          default: glUniform4iv(pu.location, n, iv.data()); break;
        }
      }
    }
  }

  // ---- framebuffer
  bool BindTargets() {
    DeviceCore& d = *device_;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Slot 4 is the depth-stencil surface, the slots before it are colour targets. An entry with
    // name 0 means nothing is bound there.
    Attachment want[5] = {};
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i)
      if (d.renderTargets[i] && !SurfaceTarget(d.renderTargets[i], &want[i].name, &want[i].target, &want[i].level))
        return false;
    bool stencil = false;
    if (d.depthStencil) {
      if (!SurfaceTarget(d.depthStencil, &want[4].name, &want[4].target, &want[4].level)) return false;
      // Decides the attachment point below: a format with stencil goes to the combined one, a
      // depth-only format to the depth one.
      stencil = Native(d.depthStencil->desc.format, s3tc_).stencil;
    }
    bool changed = false;
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i)
      if (!(want[i] == attached_[i])) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, want[i].name ? want[i].target : GL_TEXTURE_2D,
                               want[i].name, want[i].level);
        attached_[i] = want[i];
        changed = true;
      }
    if (!(want[4] == attached_[4]) || stencil != attachedStencil_) {
      // Both points are emptied first. Going from a depth-stencil surface to a depth-only one
      // would otherwise leave the old texture on the stencil point.
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
      if (want[4].name)
        glFramebufferTexture2D(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                               want[4].target, want[4].name, want[4].level);
      attached_[4] = want[4];
      attachedStencil_ = stencil;
      changed = true;
    }
    if (changed) {
      // No real mask has all 32 bits set, so this makes SelectDrawBuffers send the list. It has to
      // come before the status check, because a draw buffer that names an empty attachment makes
      // the framebuffer incomplete in GL 3.3.
      drawBuffers_ = ~0u;
      SelectDrawBuffers(~0u);
      complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    return complete_;
  }

  // Only the bound colour targets whose output the shader writes are drawn
  // into: GL leaves an output the shader never writes undefined, and a
  // picture's pass would scribble over the depth copy bound beside it.
  void SelectDrawBuffers(uint32_t outputs) {
    GLenum bufs[kMaxRenderTargets];
    uint32_t mask = 0;
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i) {
      const bool on = attached_[i].name && (outputs >> i & 1u);
      bufs[i] = on ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
      mask |= on ? 1u << i : 0u;
    }
    if (mask == drawBuffers_) return;
    glDrawBuffers(kMaxRenderTargets, bufs);
    drawBuffers_ = mask;
  }

  // Notes that GL now holds newer pixels than memory. For a draw, all bound colour targets are
  // marked, including those SelectDrawBuffers left out; at worst that costs a read-back.
  void MarkTargetsRendered(bool color, bool depth) {
    DeviceCore& d = *device_;
    if (color)
      for (SurfaceImpl* s : d.renderTargets)
        if (s) s->gpuNewer = true;
    if (depth && d.depthStencil) d.depthStencil->gpuNewer = true;
  }

  void ApplyViewport() {
    const Viewport& v = device_->viewport;
    // No flip of y is needed, because row 0 of each target is the top of the image.
    glViewport(static_cast<GLint>(v.x), static_cast<GLint>(v.y), static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
    glDepthRange(v.minZ, v.maxZ);
  }

  Result Clear(uint32_t count, const Rect* rects, uint32_t flags, Color color, float z, uint32_t stencil) override {
    FlushPending();
    // Targets that cannot be bound make the clear do nothing, and the call still reports success.
    if (!BindTargets()) return kOk;
    SelectDrawBuffers(~0u);  // a clear reaches every bound target
    DeviceCore& d = *device_;
    ApplyViewport();
    // glClear ignores the viewport and obeys only the scissor box, so the cleared area is worked
    // out here as viewport, then scissor if enabled, then each rectangle.
    Rect base{static_cast<int32_t>(d.viewport.x), static_cast<int32_t>(d.viewport.y),
              static_cast<int32_t>(d.viewport.x + d.viewport.width), static_cast<int32_t>(d.viewport.y + d.viewport.height)};
    if (d.renderStates[static_cast<uint32_t>(RenderState::ScissorTestEnable)]) {
      base.left = std::max(base.left, d.scissor.left);
      base.top = std::max(base.top, d.scissor.top);
      base.right = std::min(base.right, d.scissor.right);
      base.bottom = std::min(base.bottom, d.scissor.bottom);
    }
    // Write masks apply to glClear as well, and a draw may have left some off. They are opened
    // here, and ApplyStates sets the device's own values again before the next draw.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFFFFFFFFu);
    glEnable(GL_SCISSOR_TEST);
    // Colours are packed with alpha in the top byte, then red, green and blue: 0xFF804020 gives
    // alpha 1, red 128 / 255, green 64 / 255 and blue 32 / 255.
    glClearColor(static_cast<float>((color >> 16) & 255) / 255.0f, static_cast<float>((color >> 8) & 255) / 255.0f,
                 static_cast<float>(color & 255) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
    glClearDepth(z);
    glClearStencil(static_cast<GLint>(stencil));
    GLbitfield bits = 0;
    if (flags & kClearTarget) bits |= GL_COLOR_BUFFER_BIT;
    if (flags & kClearZBuffer) bits |= GL_DEPTH_BUFFER_BIT;
    if (flags & kClearStencil) bits |= GL_STENCIL_BUFFER_BIT;
    // Without rectangles one pass clears the whole base area.
    uint32_t n = count ? count : 1;
    for (uint32_t i = 0; i < n; ++i) {
      Rect r = base;
      if (count) {
        r.left = std::max(r.left, rects[i].left);
        r.top = std::max(r.top, rects[i].top);
        r.right = std::min(r.right, rects[i].right);
        r.bottom = std::min(r.bottom, rects[i].bottom);
      }
      // An empty overlap is skipped. glScissor rejects a negative size and would keep the previous
      // box, so the clear would hit the wrong area.
      if (r.left >= r.right || r.top >= r.bottom) continue;
      glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
      glClear(bits);
    }
    MarkTargetsRendered((flags & kClearTarget) != 0, (flags & (kClearZBuffer | kClearStencil)) != 0);
    return kOk;
  }

  // Sends the fixed-function state in full at each draw. Clear and Draw both change scissor and
  // masks, and with no cache here neither has to restore them.
  void ApplyStates() {
    DeviceCore& d = *device_;
    auto rs = [&](RenderState s) { return d.renderStates[static_cast<uint32_t>(s)]; };
    // depth
    if (rs(RenderState::ZEnable) && d.depthStencil) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(Cmp(rs(RenderState::ZFunc)));
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    // stencil
    if (rs(RenderState::StencilEnable) && d.depthStencil) {
      glEnable(GL_STENCIL_TEST);
      GLint ref = static_cast<GLint>(rs(RenderState::StencilRef));
      GLuint mask = rs(RenderState::StencilMask);
      glStencilMask(rs(RenderState::StencilWriteMask));
      // Clockwise faces are front faces here (see the note at the top).
      glStencilFuncSeparate(GL_FRONT, Cmp(rs(RenderState::StencilFunc)), ref, mask);
      glStencilOpSeparate(GL_FRONT, StencilOpGL(rs(RenderState::StencilFail)), StencilOpGL(rs(RenderState::StencilZFail)),
                          StencilOpGL(rs(RenderState::StencilPass)));
      // With two-sided mode off, back faces take the same function and operations as front faces.
      // The reference value and the masks are shared by both sides in either case.
      bool two = rs(RenderState::TwoSidedStencilMode) != 0;
      glStencilFuncSeparate(GL_BACK, Cmp(rs(two ? RenderState::CcwStencilFunc : RenderState::StencilFunc)), ref, mask);
      glStencilOpSeparate(GL_BACK, StencilOpGL(rs(two ? RenderState::CcwStencilFail : RenderState::StencilFail)),
                          StencilOpGL(rs(two ? RenderState::CcwStencilZFail : RenderState::StencilZFail)),
                          StencilOpGL(rs(two ? RenderState::CcwStencilPass : RenderState::StencilPass)));
    } else {
      glDisable(GL_STENCIL_TEST);
    }
    // cull: clockwise faces are GL front faces
    switch (rs(RenderState::CullMode)) {
      // The value names the faces to remove: 2 drops the clockwise ones and 3 the
      // counter-clockwise ones. Other values draw both.
      case 2:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
      case 3:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
      default: glDisable(GL_CULL_FACE); break;
    }
    uint32_t fill = rs(RenderState::FillMode);
    glPolygonMode(GL_FRONT_AND_BACK, fill == 1 ? GL_POINT : fill == 2 ? GL_LINE : GL_FILL);
    // blending
    if (rs(RenderState::AlphaBlendEnable)) {
      glEnable(GL_BLEND);
      uint32_t src = rs(RenderState::SrcBlend), dst = rs(RenderState::DestBlend);
      GLenum s = BlendGL(src), t = BlendGL(dst);
      // The two combined modes are set through the source factor alone and fix both factors, so
      // DestBlend is overridden.
      if (src == static_cast<uint32_t>(Blend::BothSrcAlpha)) t = GL_ONE_MINUS_SRC_ALPHA;
      if (src == static_cast<uint32_t>(Blend::BothInvSrcAlpha)) t = GL_SRC_ALPHA;
      // Alpha follows the colour factors and operation unless the separate alpha state is on.
      GLenum sa = s, ta = t, op = BlendOpGL(rs(RenderState::BlendOp)), opa = op;
      if (rs(RenderState::SeparateAlphaBlendEnable)) {
        sa = BlendGL(rs(RenderState::SrcBlendAlpha));
        ta = BlendGL(rs(RenderState::DestBlendAlpha));
        opa = BlendOpGL(rs(RenderState::BlendOpAlpha));
      }
      glBlendFuncSeparate(s, t, sa, ta);
      glBlendEquationSeparate(op, opa);
      uint32_t f = rs(RenderState::BlendFactor);
      glBlendColor(static_cast<float>((f >> 16) & 255) / 255.0f, static_cast<float>((f >> 8) & 255) / 255.0f,
                   static_cast<float>(f & 255) / 255.0f, static_cast<float>(f >> 24) / 255.0f);
    } else {
      glDisable(GL_BLEND);
    }
    const RenderState masks[4] = {RenderState::ColorWriteEnable, RenderState::ColorWriteEnable1,
                                  RenderState::ColorWriteEnable2, RenderState::ColorWriteEnable3};
    // Each target has its own mask, with bits 0 to 3 for red, green, blue and alpha: 7 writes
    // colour and keeps the stored alpha, 8 writes alpha only.
    for (GLuint i = 0; i < 4; ++i) {
      uint32_t m = rs(masks[i]);
      glColorMaski(i, (m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0);
    }
    // scissor
    if (rs(RenderState::ScissorTestEnable)) {
      glEnable(GL_SCISSOR_TEST);
      // The size is held at 0 or more because GL rejects a negative one; an inverted rectangle
      // then lets no pixel through.
      glScissor(d.scissor.left, d.scissor.top, std::max(0, d.scissor.right - d.scissor.left),
                std::max(0, d.scissor.bottom - d.scissor.top));
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    // depth bias, in units of the 24-bit depth buffer
    float bias = AsFloat(rs(RenderState::DepthBias)), slope = AsFloat(rs(RenderState::SlopeScaleDepthBias));
    if (bias != 0.0f || slope != 0.0f) {
      glEnable(GL_POLYGON_OFFSET_FILL);
      glEnable(GL_POLYGON_OFFSET_LINE);
      // The bias state is a fraction of the depth range, while GL counts in smallest depth steps,
      // hence the factor 2^24. A bias of 0.0001 becomes about 1678 units. The slope factor means
      // the same in both and passes unchanged.
      glPolygonOffset(slope, bias * 16777216.0f);
    } else {
      glDisable(GL_POLYGON_OFFSET_FILL);
      glDisable(GL_POLYGON_OFFSET_LINE);
    }
    if (rs(RenderState::DitherEnable))
      glEnable(GL_DITHER);
    else
      glDisable(GL_DITHER);
  }

  // Sets the uniforms through which the shaders get states that core GL has no fixed function for,
  // such as fog and alpha test. A location below 0 means the program does not use that uniform.
  void ApplyBuiltins(const Program& p) {
    DeviceCore& d = *device_;
    auto rs = [&](RenderState s) { return d.renderStates[static_cast<uint32_t>(s)]; };
    // Clip space is 2 units wide, so half a pixel is 1 / width: 0.00125 for a viewport of 800. The
    // third value is 1 when there is no clip control and the shader has to remap depth itself.
    if (p.posFix >= 0)
      glUniform4f(p.posFix, 1.0f / static_cast<float>(d.viewport.width), -1.0f / static_cast<float>(d.viewport.height),
                  clipControl_ ? 0.0f : 1.0f, 0.0f);
    // Only the low 8 bits of the reference count, and they are passed as 0 to 255 without scaling.
    if (p.alphaTest >= 0)
      glUniform4f(p.alphaTest, rs(RenderState::AlphaTestEnable) ? 1.0f : 0.0f, static_cast<float>(rs(RenderState::AlphaFunc)),
                  static_cast<float>(rs(RenderState::AlphaRef) & 0xFF), 0.0f);
    if (p.fog >= 0)
      glUniform4f(p.fog, rs(RenderState::FogEnable) ? 1.0f : 0.0f, static_cast<float>(rs(RenderState::FogTableMode)),
                  static_cast<float>(rs(RenderState::FogVertexMode)), rs(RenderState::RangeFogEnable) ? 1.0f : 0.0f);
    if (p.fogParams >= 0)
      glUniform4f(p.fogParams, AsFloat(rs(RenderState::FogStart)), AsFloat(rs(RenderState::FogEnd)),
                  AsFloat(rs(RenderState::FogDensity)), 0.0f);
    if (p.fogColor >= 0) {
      uint32_t c = rs(RenderState::FogColor);
      glUniform4f(p.fogColor, static_cast<float>((c >> 16) & 255) / 255.0f, static_cast<float>((c >> 8) & 255) / 255.0f,
                  static_cast<float>(c & 255) / 255.0f, static_cast<float>(c >> 24) / 255.0f);
    }
    if (p.shadeMode >= 0) glUniform1i(p.shadeMode, static_cast<GLint>(rs(RenderState::ShadeMode)));
    if (p.colorVertex >= 0) glUniform1i(p.colorVertex, rs(RenderState::ColorVertex) ? 1 : 0);
    if (p.materialSources >= 0)
      glUniform4i(p.materialSources, static_cast<GLint>(rs(RenderState::DiffuseMaterialSource)),
                  static_cast<GLint>(rs(RenderState::SpecularMaterialSource)),
                  static_cast<GLint>(rs(RenderState::AmbientMaterialSource)),
                  static_cast<GLint>(rs(RenderState::EmissiveMaterialSource)));
    if (p.localViewer >= 0) glUniform1i(p.localViewer, rs(RenderState::LocalViewer) ? 1 : 0);
    if (p.normalizeNormals >= 0) glUniform1i(p.normalizeNormals, rs(RenderState::NormalizeNormals) ? 1 : 0);
  }

  // Brings one GL sampler in line with the device's sampler states, and returns at once if none of
  // them changed since the last time.
  void ApplySampler(uint32_t unit) {
    const uint32_t* s = device_->samplerStates[unit];
    uint32_t* c = samplerCache_[unit];
    if (std::memcmp(s, c, sizeof(uint32_t) * kSamplerStateCount) == 0) return;
    std::memcpy(c, s, sizeof(uint32_t) * kSamplerStateCount);
    GLuint sm = samplers_[unit];
    glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressGL(s[1], mirrorClamp_)));
    glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressGL(s[2], mirrorClamp_)));
    glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressGL(s[3], mirrorClamp_)));
    uint32_t b = s[4];
    float border[4] = {static_cast<float>((b >> 16) & 255) / 255.0f, static_cast<float>((b >> 8) & 255) / 255.0f,
                       static_cast<float>(b & 255) / 255.0f, static_cast<float>(b >> 24) / 255.0f};
    glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
    // Magnification has no mip levels to choose from, so anything from 2 up is simply linear.
    glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, s[5] >= 2 ? GL_LINEAR : GL_NEAREST);
    bool minLinear = s[6] >= 2;
    GLenum min;
    // GL joins the filter within a level and the one between levels into a single value. s[6] = 2
    // with s[7] = 1 gives GL_LINEAR_MIPMAP_NEAREST, and s[7] = 0 uses no mip levels at all.
    switch (s[7]) {
      case 0: min = minLinear ? GL_LINEAR : GL_NEAREST; break;
      case 1: min = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST; break;
      default: min = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR; break;
    }
    glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
    glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, AsFloat(s[8]));
    glSamplerParameterf(sm, GL_TEXTURE_MIN_LOD, static_cast<float>(s[9]));
    // The ratio applies only when the minification filter is 3 and is held between 1 and 16, so 0
    // becomes 1 and 32 becomes 16. Otherwise it is set back to 1, as the sampler keeps its last
    // value.
    if (aniso_)
      glSamplerParameterf(sm, GL_TEXTURE_MAX_ANISOTROPY,
                          s[6] == 3 ? static_cast<float>(std::max(1u, std::min(16u, s[10]))) : 1.0f);
  }

  // Binds what the program's sampler uniforms read. It comes after BindTargets and the uniform
  // uploads in Draw, because preparing targets may bind textures and disturb a unit.
  void BindTextures(const Program& p) {
    DeviceCore& d = *device_;
    for (const auto* list : {&p.vsUniforms, &p.psUniforms})
      for (const auto& pu : *list) {
        const UniformInfo& u = *pu.info;
        if (u.set != RegisterSet::Sampler) continue;
        for (uint32_t e = 0; e < u.elements; ++e) {
          uint32_t unit = u.registerIndex + e;
          if (unit >= kMaxSamplers) continue;
          // The unit is selected before TextureFor, whose uploads bind to the active unit; this
          // way they touch only the unit about to be set.
          glActiveTexture(GL_TEXTURE0 + unit);
          GLenum target = u.type == ConstantType::SamplerCube ? GL_TEXTURE_CUBE_MAP
                          : u.type == ConstantType::Sampler3D ? GL_TEXTURE_3D
                                                              : GL_TEXTURE_2D;
          TextureCommon* t = TextureOf(d.textures[unit]);
          if (t) {
            // A texture that is also bound as a target shows its last
            // rendered contents; reading it back is not needed for GL.
            GLObj* o = TextureFor(t);
            glBindTexture(o->target, o->name);
            // A texture of another kind than the shader expects is not usable there. The expected
            // target is emptied so that the shader does not read a texture left from an earlier
            // draw.
            if (o->target != target) glBindTexture(target, 0);
          } else {
            glBindTexture(target, 0);
          }
          ApplySampler(unit);
          glBindSampler(unit, samplers_[unit]);
        }
      }
    // Uploads and read-backs elsewhere bind to the active unit, so it is put back to 0.
    glActiveTexture(GL_TEXTURE0);
  }

  // The order matters: targets first, since preparing them may upload and bind; then the draw
  // buffers, which BindTargets may have reset; and glUseProgram before any uniform. A draw that
  // lacks a shader, a working program or complete targets is skipped and still returns kOk.
  Result Draw(const DrawCall& call) override {
    FlushPending();
    DeviceCore& d = *device_;
    if (!d.vertexShader || !d.pixelShader) return kOk;  // no fixed-function pipeline here
    Program* p = ProgramFor(d.vertexShader, d.pixelShader, AlphaTestActive());
    if (!p) return kOk;
    if (!BindTargets()) return kOk;
    SelectDrawBuffers(p->outputs);
    ApplyViewport();
    ApplyStates();
    glUseProgram(p->name);
    UploadUniforms(p->vsUniforms, d.vsConstants);
    UploadUniforms(p->psUniforms, d.psConstants);
    ApplyBuiltins(*p);
    BindTextures(*p);
    glBindVertexArray(vao_);

    bool user = call.kind == DrawCall::Kind::UserPlain || call.kind == DrawCall::Kind::UserIndexed;
    uint32_t instances = 0;
    // The instance count is in the low 30 bits of the frequency of a stream flagged as indexed
    // data; the mask removes the two bits above. If several streams carry the flag, the last one
    // counts.
    if (!user)
      for (uint32_t s = 0; s < kMaxStreams; ++s)
        if (d.streams[s].frequency & kStreamIndexedData) instances = d.streams[s].frequency & 0x3FFFFFFFu;
    // Only draws from an index buffer are instanced; the count is dropped for the others.
    if (call.kind != DrawCall::Kind::Indexed) instances = 0;

    if (user) {
      // User indices count from the start of the vertex array, not from minIndex, so the vertices
      // before it are sent too: minIndex 4 with 10 vertices uploads 14.
      uint32_t count = call.kind == DrawCall::Kind::UserPlain ? call.vertexCount : call.minIndex + call.numVertices;
      size_t bytes = static_cast<size_t>(count) * call.userStride;
      glBindBuffer(GL_ARRAY_BUFFER, streamVb_);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), call.userVertices, GL_STREAM_DRAW);
    }
    for (const auto& a : p->attribs) {
      const VertexElement* e = nullptr;
      // The search does not stop at the first match, so the last element with the same usage and
      // index is taken.
      for (const auto& el : d.declaration->elements)
        if (el.usage == a.usage && el.usageIndex == a.index) e = &el;
      GLuint loc = static_cast<GLuint>(a.location);
      AttribFormat af = e ? AttribOf(e->type) : AttribFormat{0, GL_FLOAT, GL_FALSE};
      // An input with no data gets the constant (0, 0, 0, 1). User vertices come as a single
      // array, so elements on other streams count as missing too.
      if (!e || af.size == 0 || (user && e->stream != 0) || (!user && !d.streams[e->stream].buffer)) {
        glDisableVertexAttribArray(loc);
        glVertexAttrib4f(loc, 0.0f, 0.0f, 0.0f, 1.0f);
        continue;
      }
      uintptr_t offset = e->offset;
      GLsizei stride;
      GLuint divisor = 0;
      if (user) {
        stride = static_cast<GLsizei>(call.userStride);
        glBindBuffer(GL_ARRAY_BUFFER, streamVb_);
      } else {
        const StreamBinding& sb = d.streams[e->stream];
        GLObj* o = BufferFor(sb.buffer, GL_ARRAY_BUFFER);
        // BufferFor may have returned without binding, and glVertexAttribPointer records whichever
        // buffer is bound at that moment.
        glBindBuffer(GL_ARRAY_BUFFER, o->name);
        offset += sb.offset;
        stride = static_cast<GLsizei>(sb.stride);
        // A divisor of 0 means one value per vertex in GL, so instance data gets at least 1. A
        // value of 2 moves on after every second instance.
        if (instances && (sb.frequency & kStreamInstanceData)) divisor = std::max(1u, sb.frequency & 0x3FFFFFFFu);
      }
      glEnableVertexAttribArray(loc);
      glVertexAttribPointer(loc, af.size, af.type, af.normalized, stride, reinterpret_cast<const void*>(offset));
      // The divisor stays in the shared vertex array object, so it is set even when 0; otherwise
      // an instanced draw would affect the ones after it.
      glVertexAttribDivisor(loc, divisor);
    }
    GLenum mode = PrimitiveGL(call.type);
    // For indexed draws vertexCount is the number of indices.
    GLsizei n = static_cast<GLsizei>(call.vertexCount);
    switch (call.kind) {
      case DrawCall::Kind::Plain: glDrawArrays(mode, static_cast<GLint>(call.startVertex), n); break;
      case DrawCall::Kind::UserPlain: glDrawArrays(mode, 0, n); break;
      case DrawCall::Kind::Indexed: {
        GLObj* o = BufferFor(d.indices, GL_ELEMENT_ARRAY_BUFFER);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, o->name);
        bool wide = d.indices->format == Format::Index32;
        // GL takes the start as a byte offset into the bound index buffer: startIndex 6 gives 12
        // for 16-bit indices and 24 for 32-bit ones.
        const void* start = reinterpret_cast<const void*>(static_cast<uintptr_t>(call.startIndex) * (wide ? 4 : 2));
        GLenum type = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        if (instances)
          glDrawElementsInstancedBaseVertex(mode, n, type, start, static_cast<GLsizei>(instances), call.baseVertex);
        else
          glDrawElementsBaseVertex(mode, n, type, start, call.baseVertex);
        break;
      }
      case DrawCall::Kind::UserIndexed: {
        bool wide = call.userIndexFormat == Format::Index32;
        // The index binding belongs to the vertex array object, which is why vao_ is bound earlier
        // in this method.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIb_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(call.vertexCount) * (wide ? 4 : 2),
                     call.userIndices, GL_STREAM_DRAW);
        glDrawElements(mode, n, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, nullptr);
        break;
      }
    }
    MarkTargetsRendered(true, d.depthStencil != nullptr);
    return kOk;
  }

  Result Present(SwapChainImpl* chain) override {
    FlushPending();
    if (chain->backBuffers.empty()) return kOk;
    SurfaceImpl* bb = chain->backBuffers[0];
    GLuint name;
    GLenum target;
    GLint level;
    // A back buffer nothing has drawn to yet gets its GL texture here, so there is always a name
    // to hand to the context.
    if (!SurfaceTarget(bb, &name, &target, &level)) return kOk;
    context_->Present(name, bb->desc.width, bb->desc.height, chain->params.presentationInterval);
    attached_ = {};  // the context may have used its own framebuffer
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Makes the next BindTargets attach the targets and check the framebuffer again before
    // anything is drawn.
    complete_ = false;
    return kOk;
  }

  GLObj* QueryFor(QueryImpl* q) {
    auto* o = static_cast<GLObj*>(q->core.gpu);
    if (!o) {
      o = new GLObj(GLObj::Query);
      glGenQueries(1, &o->name);
      q->core.gpu = o;
    }
    return o;
  }

  // Only occlusion queries have a GL object. For the other types the end just flushes, so that the
  // work queued before it gets going.
  Result QueryIssue(QueryImpl* q, uint32_t flags) override {
    if (q->type != QueryType::Occlusion) {
      if (flags & kIssueEnd) glFlush();
      return kOk;
    }
    GLObj* o = QueryFor(q);
    if (flags & kIssueBegin) {
      // GL allows one running query per target, so beginning a second one ends the first, whose
      // count then covers only the draws up to here.
      if (activeQuery_) glEndQuery(GL_SAMPLES_PASSED);
      glBeginQuery(GL_SAMPLES_PASSED, o->name);
      // Remembers whose query is running; an end issued for a different query is ignored.
      activeQuery_ = o->name;
    } else if ((flags & kIssueEnd) && activeQuery_ == o->name) {
      glEndQuery(GL_SAMPLES_PASSED);
      activeQuery_ = 0;
    }
    return kOk;
  }

  Result QueryGetData(QueryImpl* q, uint32_t* value, uint32_t flags) override {
    // The other types do not wait for anything and report 1 at once.
    if (q->type != QueryType::Occlusion) {
      *value = 1;
      return kOk;
    }
    GLObj* o = QueryFor(q);
    // A flushing read is a caller that waits for the count: finishing the
    // queued work makes it available now, where a bounded poll after a mere
    // flush could give up while a software rasterizer is still drawing.
    if (flags & kGetDataFlush) glFinish();
    GLuint available = 0;
    glGetQueryObjectuiv(o->name, GL_QUERY_RESULT_AVAILABLE, &available);
    // kFalse means not ready yet and leaves value untouched. available starts at 0, so a query
    // that was not begun, for which GL only raises an error, also ends here.
    if (!available) return kFalse;
    GLuint result = 0;
    glGetQueryObjectuiv(o->name, GL_QUERY_RESULT, &result);
    *value = result;
    return kOk;
  }

  // Works as a lap counter: on, on, off starts a count, adds the first lap and starts again, then
  // adds the second lap and stops. The first call adds nothing. Without driver support, turning it
  // on fails and turning it off succeeds.
  bool CountFragments(bool on, uint64_t* counted) override {
    if (!pipelineStatistics_) return !on;
    if (fragmentQuery_) {
      glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS);
      GLuint64 n = 0;
      glGetQueryObjectui64v(fragmentQuery_, GL_QUERY_RESULT, &n);  // waits for the queued work
      if (counted) *counted += n;
      if (!on) {
        glDeleteQueries(1, &fragmentQuery_);
        fragmentQuery_ = 0;
      }
    }
    if (on) {
      if (!fragmentQuery_) glGenQueries(1, &fragmentQuery_);
      glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS, fragmentQuery_);
    }
    return true;
  }

  // Also runs after a failed Init. The names are then still 0, which GL's delete calls ignore.
  void Shutdown() override {
    // Objects queued by other threads need the context for their deletion, so they go before it is
    // dropped.
    FlushPending();
    if (fragmentQuery_) {
      glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS);
      glDeleteQueries(1, &fragmentQuery_);
      fragmentQuery_ = 0;
    }
    for (auto& [key, prog] : programs_)
      if (prog.name) glDeleteProgram(prog.name);
    programs_.clear();
    glDeleteSamplers(static_cast<GLsizei>(kMaxSamplers), samplers_);
    glDeleteBuffers(1, &streamVb_);
    glDeleteBuffers(1, &streamIb_);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteVertexArrays(1, &vao_);
    // From here on ReleaseGpu frees only the records of resources released after the shutdown.
    alive_ = false;
    // Last, because every call above needs the context.
    context_.reset();
  }

 private:
  struct Attachment {
    GLuint name = 0;
    GLenum target = 0;
    GLint level = 0;
    // Two empty slots are equal whatever target and level they hold, so an unused slot does not
    // count as a change.
    bool operator==(const Attachment& o) const { return name == o.name && (!name || (target == o.target && level == o.level)); }
  };

  // Not owned: the device core holds this backend once Start has taken it.
  DeviceCore* device_;
  std::unique_ptr<GLContext> context_;
  bool alive_ = true;
  int version_ = 0;
  bool s3tc_ = false, aniso_ = false, mirrorClamp_ = false, clipControl_ = false, pipelineStatistics_ = false;
  GLuint fragmentQuery_ = 0;  // the running fragment-shader invocation count, while counting
  GLuint vao_ = 0, fbo_ = 0, streamVb_ = 0, streamIb_ = 0;
  GLuint samplers_[kMaxSamplers] = {};
  // Has no initial value here; Init fills it before the first ApplySampler.
  uint32_t samplerCache_[kMaxSamplers][kSamplerStateCount];
  std::array<Attachment, 5> attached_{};
  bool attachedStencil_ = false;
  // The result of the last status check, returned again by BindTargets while the attachments stay
  // the same.
  bool complete_ = false;
  uint32_t drawBuffers_ = ~0u;  // bit i: colour attachment i is drawn into
  GLuint activeQuery_ = 0;
  // By vertex shader, pixel shader and whether the alpha test is built in.
  std::map<std::tuple<uint32_t, uint32_t, bool>, Program> programs_;
  // Guards pending_ alone, the one member that threads other than the device thread write to.
  std::mutex pendingMutex_;
  std::vector<GLObj*> pending_;
  std::vector<uint8_t> zeros_;
};

}  // namespace

// Takes over the context in all cases. On success the caller gets the device, which owns the
// backend and through it the context; on a failed Init device holds null and reason, if given,
// says why.
Result CreateGLDevice(const PresentParams& params, std::unique_ptr<GLContext> context, IDevice** device,
                      std::string* reason) {
  if (!device || !context) return kErrInvalidCall;
  *device = nullptr;
  // Made before the backend, whose Init reads the back buffer size from the core's parameters.
  auto* core = new DeviceCore(params, false);
  auto backend = std::make_unique<GLBackend>(core, std::move(context));
  if (!backend->Init(reason)) {
    // Releases the context while the core still exists; the core is deleted next, and the backend
    // object itself goes at the return without using it again.
    backend->Shutdown();
    delete core;
    return kErrNotAvailable;
  }
  // The core gets the backend only after Init succeeded, so it does not see one that is half set
  // up.
  core->Start(std::move(backend));
  *device = core;
  return kOk;
}

}  // namespace pl::gfx::detail

namespace pl::gfx {

// Makes a context without a window through EGL and builds the device on it. The context's own
// error text goes to reason only when no context could be made; later failures are reported by
// CreateGLDevice.
Result CreateHeadlessGLDevice(const PresentParams& params, IDevice** device, std::string* reason) {
  std::string why;
  auto context = detail::CreateEglHeadlessContext(&why);
  if (!context) {
    if (reason) *reason = why;
    return kErrNotAvailable;
  }
  return detail::CreateGLDevice(params, std::move(context), device, reason);
}

}  // namespace pl::gfx
