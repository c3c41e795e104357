// The OpenGL 3.3 core device, through libepoxy, on an SDL window of the window layer.
//
// How the layer's conventions (top-left origin, clip depth 0..1, clockwise front faces)
// are kept on OpenGL:
// - Every vertex program gets a wrapper around its main: clip z is remapped from 0..1 to
//   -1..1, and while an off-screen target is bound clip y is negated (uniform
//   vx_FlipY). Render-target textures are then stored top row first, like uploaded
//   textures, so sampling, copying and read-back need no flips at all.
// - The window's back buffer is not flipped: its viewport, scissor and read-back convert
//   to OpenGL's bottom-left origin instead.
// - The front-face winding follows the flip (it mirrors the picture).
// - Single-sampled colour targets are stored blue first, like the window, so copies into
//   the window move memory (see CreateTexture).
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gpu_sys.h"
#include "platform/keep_libraries.h"
#include "platform/os.h"
#include "platform/window_sys.h"

namespace gpu {
namespace {

constexpr int kMaxColourTargets = 4;
constexpr GLuint kPixelBlockBase = kMaxConstantSlots;   // pixel slot i binds point 8 + i

struct GlTexture {
  GLuint tex = 0;
  GLuint msaa = 0;          // multisampled render buffer drawn into; resolved into tex
  TextureDesc desc;
  int levels = 1;
  bool needsResolve = false;
  // What the texture holds, for skipping work that would leave it as it is: a version
  // that changes with every write, whether the whole of level 0 is one cleared value (and
  // which), and the copy last made into it.
  uint64_t version = 0;
  bool solid = false;
  float solidValue[4] = {0, 0, 0, 0};
  struct Copy { uint32_t src = 0; uint64_t srcVersion = 0, version = 0; int rect[6] = {0, 0, 0, 0, 0, 0}; } lastCopy;
};
struct GlBuffer { GLuint buf = 0; BufferDesc desc; };
struct GlProgram { GLuint prog = 0; GLint flipLoc = -1; float flip = 0.0f; };
struct GlLayout {
  GLuint vao = 0;
  std::vector<InputElement> elements;
  GLuint boundBuffer = 0;
  uint32_t boundStride = 0, boundOffset = 0xFFFFFFFFu;
};

struct FormatInfo { GLenum internal, format, type; int bytes; };
FormatInfo InfoOf(Format f) {
  switch (f) {
    case Format::RGBA8: return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
    case Format::R16F: return {GL_R16F, GL_RED, GL_HALF_FLOAT, 2};
    case Format::R32F: return {GL_R32F, GL_RED, GL_FLOAT, 4};
    case Format::RGB565: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2};
    case Format::BC1: return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, 0};
    case Format::BC2: return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, 0};
    case Format::BC3: return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, 0};
    case Format::D24S8: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4};
    case Format::R8:
    case Format::A8: return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1};
    case Format::RG8: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2};
  }
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4};
}

GLenum BlendOf(Blend b) {
  switch (b) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    case Blend::BlendFactor: return GL_CONSTANT_COLOR;
    case Blend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
  }
  return GL_ZERO;
}
GLenum BlendOpOf(BlendOp o) {
  switch (o) {
    case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min: return GL_MIN;
    case BlendOp::Max: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}
GLenum CompareOf(Compare c) {
  static const GLenum k[] = {GL_NEVER, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  unsigned i = unsigned(c);
  return i < 9 ? k[i] : GL_ALWAYS;
}
GLenum StencilOpOf(StencilOp o) {
  static const GLenum k[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
  unsigned i = unsigned(o);
  return i < 9 ? k[i] : GL_KEEP;
}
GLenum AddressOf(Address a) {
  switch (a) {
    case Address::Wrap: return GL_REPEAT;
    case Address::Mirror: return GL_MIRRORED_REPEAT;
    case Address::Border: return GL_CLAMP_TO_BORDER;
    default: return GL_CLAMP_TO_EDGE;
  }
}

// Fixed attribute locations per semantic, the same for every program and layout.
int AttributeLocation(Semantic s, int index) {
  switch (s) {
    case Semantic::Position: return index == 0 ? 0 : -1;
    case Semantic::Normal: return index == 0 ? 1 : -1;
    case Semantic::Color: return index <= 1 ? 2 + index : -1;
    case Semantic::TexCoord: return index <= 7 ? 4 + index : -1;
    case Semantic::BlendWeight: return index == 0 ? 12 : -1;
    case Semantic::BlendIndices: return index == 0 ? 13 : -1;
    case Semantic::Tangent: return index == 0 ? 14 : -1;
    case Semantic::Binormal: return index == 0 ? 15 : -1;
  }
  return -1;
}

// Renames the program's main and wraps it with the clip-space conversion.
std::string WrapVertexSource(const char* src) {
  std::string s = src ? src : "";
  size_t insertAt = 0;
  size_t v = s.find("#version");
  if (v == std::string::npos) {
    s.insert(0, "#version 330 core\n");
    insertAt = s.find('\n') + 1;
  } else {
    size_t eol = s.find('\n', v);
    if (eol == std::string::npos) { s += '\n'; eol = s.size() - 1; }
    insertAt = eol + 1;
  }
  s.insert(insertAt, "#define main vx_user_main\n");
  s += "\n#undef main\nuniform float vx_FlipY;\n"
       "void main() {\n  vx_user_main();\n  gl_Position.y *= vx_FlipY;\n"
       "  gl_Position.z = gl_Position.z * 2.0 - gl_Position.w;\n}\n";
  return s;
}

GLuint Compile(GLenum kind, const std::string& src, std::string* log) {
  GLuint sh = glCreateShader(kind);
  const char* p = src.c_str();
  glShaderSource(sh, 1, &p, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(sh, sizeof buf, nullptr, buf);
    if (log) *log += std::string(kind == GL_VERTEX_SHADER ? "vertex: " : "pixel: ") + buf;
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

class GlDevice final : public Device {
public:
  GlDevice(SDL_Window* w, SDL_GLContext ctx) : window_(w), ctx_(ctx), owner_(SDL_ThreadID()) {
    SDL_AddEventWatch(WatchWindow, this);
  }
  ~GlDevice() override {
    SDL_DelEventWatch(WatchWindow, this);
    SDL_GL_MakeCurrent(window_, ctx_);
    for (auto& [id, t] : textures_) FreeTexture(t);
    for (auto& [id, b] : buffers_) glDeleteBuffers(1, &b.buf);
    for (auto& [id, p] : programs_) glDeleteProgram(p.prog);
    for (auto& [id, l] : layouts_) glDeleteVertexArrays(1, &l.vao);
    for (auto& [id, s] : samplers_) glDeleteSamplers(1, &s);
    GLuint fbos[] = {drawFbo_, readFbo_, resolveFbo_};
    glDeleteFramebuffers(3, fbos);
    if (fillQuery_) {
      // The fill statistics' query is always counting: ended, deleted and the renderer's
      // threads done with it before the context goes, or they write into freed memory.
      glEndQuery(fillKind_);
      glDeleteQueries(1, &fillQuery_);
    }
    glFinish();
    SDL_GL_DeleteContext(ctx_);
  }

  bool Start() {
    glGenFramebuffers(1, &drawFbo_);
    glGenFramebuffers(1, &readFbo_);
    glGenFramebuffers(1, &resolveFbo_);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture_);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
    s3tc_ = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
    aniso_ = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnable(GL_SCISSOR_TEST);
    scissorOn_ = true;
    ApplyBlend(BlendDesc{}, blendFactor_);
    ApplyDepth(DepthStencilDesc{}, 0);
    ApplyRaster(RasterDesc{});
    SDL_GL_SetSwapInterval(0);
    StartFillStats();
    StartDrawLog();
    return glGetError() == GL_NO_ERROR;
  }

  const char* Name() const override { return "gl"; }
  bool IsReal() const override { return true; }

  // ---- swap chain ----------------------------------------------------------------------
  void BackBufferSize(int* w, int* h) override { SDL_GL_GetDrawableSize(window_, w, h); }
  bool ReleaseCurrent() override {
    glFinish();
    const bool released = SDL_GL_MakeCurrent(window_, nullptr) == 0;
    // A borrowing thread is not one SDL started, so SDL never frees what making the
    // context current stored for it; it holds nothing of SDL's once the context is back.
    if (released && SDL_ThreadID() != owner_) SDL_TLSCleanup();
    return released;
  }
  bool AcquireCurrent() override { return SDL_GL_MakeCurrent(window_, ctx_) == 0; }
  // The window's drawable follows the window; the window layer sizes the window.
  bool ResizeBackBuffer(int, int) override { return true; }
  bool Present(int syncInterval) override { return Swap(syncInterval, false); }
  // An unchanged frame is not swapped: the window keeps showing the same picture, and a
  // software renderer neither copies nor hands over a whole window of pixels for it.
  bool PresentIfChanged(int syncInterval) override { return Swap(syncInterval, true); }
  bool Swap(int syncInterval, bool skipUnchanged) {
    ApplyPendingClears();
    int want = syncInterval > 0 ? 1 : 0;
    if (want != swapInterval_) {
      SDL_GL_SetSwapInterval(want);   // may be refused (offscreen); presenting still works
      swapInterval_ = want;
    }
    const bool repaint = exposed_.exchange(false);
    if (!backChanged_) {
      if (skipUnchanged && !repaint) {
        glFlush();   // work drawn into other targets still goes to the renderer
        return true;
      }
      // The back buffer's pixels are undefined after a swap: put the shown frame back.
      GlTexture* shown = front_.id ? Find(textures_, TextureH{front_.id}) : nullptr;
      int bw = 0, bh = 0;
      BackBufferSize(&bw, &bh);
      if (shown && shown->version == front_.version && shown->desc.width == bw && shown->desc.height == bh) {
        BlitToBackBuffer(*shown);
        back_ = front_;
      }
    }
    SDL_GL_SwapWindow(window_);
    CountFrameFill();
    CountFrameForDrawLog();
    front_ = back_;
    back_ = {};
    backChanged_ = false;
    return true;
  }
  int MaxTextureSize() override { return maxTexture_; }
  bool SupportsSamples(Format f, int samples) override {
    if (samples <= 1) return true;
    return (f == Format::RGBA8 || f == Format::D24S8) && samples <= maxSamples_;
  }

  // ---- textures --------------------------------------------------------------------------
  TextureH CreateTexture(const TextureDesc& d, const void* pixels, int pitch) override {
    if (d.width <= 0 || d.height <= 0 || d.width > maxTexture_ || d.height > maxTexture_) return {};
    if (IsCompressed(d.format) && (!s3tc_ || d.renderTarget)) return {};
    const bool narrow = d.format == Format::R8 || d.format == Format::RG8 || d.format == Format::A8;
    if (narrow && d.renderTarget) return {};
    FormatInfo fi = InfoOf(d.format);
    GlTexture t;
    t.desc = d;
    int full = 1;
    for (int m = std::max(d.width, d.height); m > 1; m >>= 1) ++full;
    t.levels = d.mipLevels <= 0 ? full : std::min(d.mipLevels, full);
    t.desc.mipLevels = t.levels;
    const bool multisampled = d.renderTarget && d.samples > 1 && SupportsSamples(d.format, d.samples);
    glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, t.levels - 1);
    // A single-sampled colour target keeps its texels in blue-green-red-alpha order, the
    // window's own order on the software renderer: copying a target into the window is
    // then a move of memory, where red-first texels are converted by a fragment program
    // run over every pixel. Asking for the unsized format with the data in that order is
    // what lets the driver pick it; the values sampled, blended and read are the same.
    // (A multisampled target's resolve needs the formats of both sides to match.)
    const bool windowOrder = d.renderTarget && d.format == Format::RGBA8 && !multisampled;
    for (int level = 0; level < t.levels; ++level) {
      int w = std::max(1, d.width >> level), h = std::max(1, d.height >> level);
      if (IsCompressed(d.format))
        glCompressedTexImage2D(GL_TEXTURE_2D, level, fi.internal, w, h, 0, GLsizei(ImageBytes(d.format, w, h)), nullptr);
      else if (windowOrder)
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
      else
        glTexImage2D(GL_TEXTURE_2D, level, GLint(fi.internal), w, h, 0, fi.format, fi.type, nullptr);
    }
    if (windowOrder && !EightBitsEach()) {
      // The unsized format left the precision to the driver, and it chose less: the
      // sized one, in the usual order.
      for (int level = 0; level < t.levels; ++level)
        glTexImage2D(GL_TEXTURE_2D, level, GLint(fi.internal), std::max(1, d.width >> level),
                     std::max(1, d.height >> level), 0, fi.format, fi.type, nullptr);
    }
    // The narrow formats sample as the RGBA picture they stand for: grey in red, green
    // and blue, and alpha from the second channel (or opaque); white with the one
    // channel as alpha.
    if (narrow) {
      const GLint grey[4] = {GL_RED, GL_RED, GL_RED, d.format == Format::RG8 ? GL_GREEN : GL_ONE};
      const GLint white[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
      glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, d.format == Format::A8 ? white : grey);
    }
    if (glGetError() != GL_NO_ERROR) {
      glDeleteTextures(1, &t.tex);
      RebindTexture(0);
      return {};
    }
    if (multisampled) {
      glGenRenderbuffers(1, &t.msaa);
      glBindRenderbuffer(GL_RENDERBUFFER, t.msaa);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, d.samples, fi.internal, d.width, d.height);
    } else {
      t.desc.samples = 1;
    }
    TextureH h{++next_};
    textures_[h.id] = t;
    if (pixels) UpdateTexture(h, 0, 0, 0, d.width, d.height, pixels, pitch);
    RebindTexture(0);
    return h;
  }

  void UpdateTexture(TextureH th, int mip, int x, int y, int w, int h, const void* pixels, int pitch) override {
    ApplyPendingClear(th.id);
    SettleCopyIfUses(th.id);
    GlTexture* t = Find(textures_, th);
    if (!t || !pixels || mip < 0 || mip >= t->levels || w <= 0 || h <= 0) return;
    int lw = std::max(1, t->desc.width >> mip), lh = std::max(1, t->desc.height >> mip);
    if (x < 0 || y < 0 || x + w > lw || y + h > lh) return;
    FormatInfo fi = InfoOf(t->desc.format);
    Touch(*t);
    glBindTexture(GL_TEXTURE_2D, t->tex);
    if (IsCompressed(t->desc.format)) {
      size_t tight = ImageBytes(t->desc.format, w, 4);   // one row of blocks
      int blockRows = (h + 3) / 4;
      if (pitch == 0 || size_t(pitch) == tight) {
        glCompressedTexSubImage2D(GL_TEXTURE_2D, mip, x, y, w, h, fi.internal, GLsizei(tight * blockRows), pixels);
      } else {
        for (int r = 0; r < blockRows; ++r) {
          int rh = std::min(4, h - r * 4);
          glCompressedTexSubImage2D(GL_TEXTURE_2D, mip, x, y + r * 4, w, rh, fi.internal, GLsizei(tight),
                                    static_cast<const uint8_t*>(pixels) + size_t(r) * pitch);
        }
      }
    } else {
      glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch > 0 ? pitch / fi.bytes : 0);
      glTexSubImage2D(GL_TEXTURE_2D, mip, x, y, w, h, fi.format, fi.type, pixels);
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    RebindTexture(0);
  }

  void GenerateMips(TextureH th) override {
    ApplyPendingClear(th.id);
    SettleCopyIfUses(th.id);
    GlTexture* t = Find(textures_, th);
    if (!t || t->levels <= 1 || IsCompressed(t->desc.format)) return;
    Resolve(*t);
    Touch(*t);
    glBindTexture(GL_TEXTURE_2D, t->tex);
    glGenerateMipmap(GL_TEXTURE_2D);
    RebindTexture(0);
  }

  bool GetTextureDesc(TextureH th, TextureDesc* d) override {
    GlTexture* t = Find(textures_, th);
    if (!t) return false;
    *d = t->desc;
    return true;
  }

  void DestroyTexture(TextureH th) override {
    GlTexture* t = Find(textures_, th);
    if (!t) return;
    ForgetPendingClear(th.id);
    if (deferred_.dst == th.id) deferred_ = {};
    SettleCopyIfUses(th.id);
    for (int i = 0; i < kMaxTextureSlots; ++i)
      if (slotTextures_[i] == th) SetTexture(i, {});
    bool wasTarget = depth_ == th;
    for (TextureH& c : colours_) wasTarget |= c == th;
    FreeTexture(*t);
    textures_.erase(th.id);
    if (wasTarget) SetRenderTargets(nullptr, 0, {});
  }

  // ---- buffers ----------------------------------------------------------------------------
  BufferH CreateBuffer(const BufferDesc& d, const void* initial) override {
    if (d.bytes == 0) return {};
    GlBuffer b;
    b.desc = d;
    glGenBuffers(1, &b.buf);
    GLenum target = Target(d.kind);
    glBindBuffer(target, b.buf);
    glBufferData(target, d.bytes, initial, d.dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    BufferH h{++next_};
    buffers_[h.id] = b;
    return h;
  }
  void* Map(BufferH bh, MapMode mode) override {
    GlBuffer* b = Find(buffers_, bh);
    if (!b) return nullptr;
    GLenum target = Target(b->desc.kind);
    glBindBuffer(target, b->buf);
    GLbitfield access = GL_MAP_WRITE_BIT |
        (mode == MapMode::Discard ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_UNSYNCHRONIZED_BIT);
    return glMapBufferRange(target, 0, b->desc.bytes, access);
  }
  void* MapRange(BufferH bh, uint32_t offset, uint32_t bytes, MapMode mode) override {
    GlBuffer* b = Find(buffers_, bh);
    if (!b || offset > b->desc.bytes || bytes > b->desc.bytes - offset || bytes == 0) return nullptr;
    GLenum target = Target(b->desc.kind);
    glBindBuffer(target, b->buf);
    // Only the bytes written are mapped; draws still reading earlier bytes of the buffer
    // are not waited for.
    GLbitfield access = GL_MAP_WRITE_BIT | (mode == MapMode::Discard ? GL_MAP_INVALIDATE_BUFFER_BIT
                                                                     : GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    return glMapBufferRange(target, GLintptr(offset), GLsizeiptr(bytes), access);
  }
  void Unmap(BufferH bh) override {
    GlBuffer* b = Find(buffers_, bh);
    if (!b) return;
    GLenum target = Target(b->desc.kind);
    glBindBuffer(target, b->buf);
    glUnmapBuffer(target);
  }
  // A software renderer's buffers are in memory: reading them maps them in place. Draws
  // only read vertex and index buffers, so nothing waits.
  const void* MapRead(BufferH bh, uint32_t offset, uint32_t bytes) override {
    GlBuffer* b = Find(buffers_, bh);
    if (!b || offset > b->desc.bytes || bytes > b->desc.bytes - offset || bytes == 0) return nullptr;
    glBindBuffer(GL_COPY_READ_BUFFER, b->buf);
    return glMapBufferRange(GL_COPY_READ_BUFFER, GLintptr(offset), GLsizeiptr(bytes), GL_MAP_READ_BIT);
  }
  void UnmapRead(BufferH bh) override {
    GlBuffer* b = Find(buffers_, bh);
    if (!b) return;
    glBindBuffer(GL_COPY_READ_BUFFER, b->buf);
    glUnmapBuffer(GL_COPY_READ_BUFFER);
  }
  void UpdateBuffer(BufferH bh, uint32_t offset, uint32_t bytes, const void* data) override {
    GlBuffer* b = Find(buffers_, bh);
    if (!b || offset >= b->desc.bytes) return;
    bytes = std::min(bytes, b->desc.bytes - offset);
    GLenum target = Target(b->desc.kind);
    glBindBuffer(target, b->buf);
    glBufferSubData(target, offset, bytes, data);
  }
  void DestroyBuffer(BufferH bh) override {
    GlBuffer* b = Find(buffers_, bh);
    if (!b) return;
    for (auto& [id, l] : layouts_)
      if (l.boundBuffer == b->buf) l.boundOffset = 0xFFFFFFFFu, l.boundBuffer = 0;
    glDeleteBuffers(1, &b->buf);
    if (vbP_ == b) vbP_ = nullptr;
    buffers_.erase(bh.id);
  }

  // ---- programs and layouts ---------------------------------------------------------------
  ProgramH CreateProgram(const ProgramDesc& d, std::string* log) override {
    GLuint vs = Compile(GL_VERTEX_SHADER, WrapVertexSource(d.vertexSource), log);
    GLuint ps = vs ? Compile(GL_FRAGMENT_SHADER, d.pixelSource ? d.pixelSource : "", log) : 0;
    if (!vs || !ps) {
      if (vs) glDeleteShader(vs);
      return {};
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, ps);
    static const Semantic kSems[] = {Semantic::Position, Semantic::Normal, Semantic::Color, Semantic::TexCoord,
                                     Semantic::BlendWeight, Semantic::BlendIndices, Semantic::Tangent, Semantic::Binormal};
    for (Semantic s : kSems)
      for (int i = 0; i < 8; ++i) {
        int loc = AttributeLocation(s, i);
        if (loc >= 0) glBindAttribLocation(prog, GLuint(loc), AttributeName(s, i).c_str());
      }
    glLinkProgram(prog);
    glDeleteShader(vs);
    glDeleteShader(ps);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
      char buf[2048];
      glGetProgramInfoLog(prog, sizeof buf, nullptr, buf);
      if (log) *log += std::string("link: ") + buf;
      glDeleteProgram(prog);
      return {};
    }
    for (int i = 0; i < kMaxConstantSlots; ++i) {
      if (d.vertexBlocks[i]) {
        GLuint idx = glGetUniformBlockIndex(prog, d.vertexBlocks[i]);
        if (idx != GL_INVALID_INDEX) glUniformBlockBinding(prog, idx, GLuint(i));
      }
      if (d.pixelBlocks[i]) {
        GLuint idx = glGetUniformBlockIndex(prog, d.pixelBlocks[i]);
        if (idx != GL_INVALID_INDEX) glUniformBlockBinding(prog, idx, kPixelBlockBase + GLuint(i));
      }
    }
    glUseProgram(prog);
    for (int i = 0; i < kMaxTextureSlots; ++i)
      if (d.samplers[i]) {
        GLint loc = glGetUniformLocation(prog, d.samplers[i]);
        if (loc >= 0) glUniform1i(loc, i);
      }
    GlProgram p;
    p.prog = prog;
    p.flipLoc = glGetUniformLocation(prog, "vx_FlipY");
    ProgramH h{++next_};
    programs_[h.id] = p;
    GlProgram* cur = Find(programs_, program_);
    glUseProgram(cur ? cur->prog : 0);
    return h;
  }
  void DestroyProgram(ProgramH ph) override {
    GlProgram* p = Find(programs_, ph);
    if (!p) return;
    if (program_ == ph) { glUseProgram(0); program_ = {}; programP_ = nullptr; }
    glDeleteProgram(p->prog);
    programs_.erase(ph.id);
  }

  LayoutH CreateInputLayout(const InputElement* e, int n) override {
    if (n <= 0 || !e) return {};
    for (int i = 0; i < n; ++i)
      if (AttributeLocation(e[i].semantic, e[i].index) < 0) return {};
    GlLayout l;
    l.elements.assign(e, e + n);
    glGenVertexArrays(1, &l.vao);
    LayoutH h{++next_};
    layouts_[h.id] = std::move(l);
    return h;
  }
  void DestroyInputLayout(LayoutH lh) override {
    GlLayout* l = Find(layouts_, lh);
    if (!l) return;
    if (layout_ == lh) { layout_ = {}; layoutP_ = nullptr; }
    glDeleteVertexArrays(1, &l->vao);
    layouts_.erase(lh.id);
  }

  // ---- state objects: descriptions, applied when bound ---------------------------------------
  BlendH CreateBlendState(const BlendDesc& d) override { BlendH h{++next_}; blends_[h.id] = d; return h; }
  DepthStencilH CreateDepthStencilState(const DepthStencilDesc& d) override {
    DepthStencilH h{++next_};
    depths_[h.id] = d;
    return h;
  }
  RasterH CreateRasterState(const RasterDesc& d) override { RasterH h{++next_}; rasters_[h.id] = d; return h; }
  SamplerH CreateSampler(const SamplerDesc& d) override {
    GLuint s = 0;
    glGenSamplers(1, &s);
    GLenum minF;
    if (d.anisotropic || d.mip == Filter::Linear)
      minF = d.min == Filter::Linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    else
      minF = d.min == Filter::Linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(minF));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, d.mag == Filter::Linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(AddressOf(d.u)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(AddressOf(d.v)));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(AddressOf(d.w)));
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, d.mipBias);
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, d.minLod);
    glSamplerParameterf(s, GL_TEXTURE_MAX_LOD, d.maxLod);
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, d.border);
    if (aniso_ && d.anisotropic)
      glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, float(std::clamp(d.maxAnisotropy, 1, 16)));
    SamplerH h{++next_};
    samplers_[h.id] = s;
    return h;
  }
  void DestroyBlendState(BlendH h) override { blends_.erase(h.id); }
  void DestroyDepthStencilState(DepthStencilH h) override { depths_.erase(h.id); }
  void DestroyRasterState(RasterH h) override { rasters_.erase(h.id); }
  void DestroySampler(SamplerH h) override {
    auto it = samplers_.find(h.id);
    if (it == samplers_.end()) return;
    for (int i = 0; i < kMaxTextureSlots; ++i)
      if (slotSamplers_[i] == it->second) { glBindSampler(GLuint(i), 0); slotSamplers_[i] = 0; }
    glDeleteSamplers(1, &it->second);
    samplers_.erase(it);
  }

  // ---- binding ----------------------------------------------------------------------------------
  void SetRenderTargets(const TextureH* colours, int count, TextureH depth) override {
    coverNext_ = false;
    count = std::clamp(count, 0, kMaxColourTargets);
    for (int i = 0; i < kMaxColourTargets; ++i) colours_[i] = i < count && colours ? colours[i] : TextureH{};
    colourCount_ = count;
    depth_ = depth;
    bool anyTexture = depth && Find(textures_, depth);
    for (int i = 0; i < count; ++i) anyTexture |= Find(textures_, colours_[i]) != nullptr;
    if (!anyTexture) {
      onBackBuffer_ = true;
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      glDrawBuffer(GL_BACK);
    } else {
      onBackBuffer_ = false;
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
      GLenum bufs[kMaxColourTargets];
      for (int i = 0; i < kMaxColourTargets; ++i) {
        GlTexture* t = i < count ? Find(textures_, colours_[i]) : nullptr;
        Attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + GLenum(i), t);
        bufs[i] = t ? GL_COLOR_ATTACHMENT0 + GLenum(i) : GL_NONE;
      }
      glDrawBuffers(kMaxColourTargets, bufs);
      Attach(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, depth ? Find(textures_, depth) : nullptr);
      GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
      if (status != GL_FRAMEBUFFER_COMPLETE) os::LogFault("GPU: render targets incomplete (0x%x)\n", status);
    }
    ApplyViewport();
    ApplyScissor();
    ApplyFrontFace();
  }
  void SetViewport(const Viewport& v) override { viewport_ = v; ApplyViewport(); }
  void SetScissor(int l, int t, int r, int b) override {
    scissor_[0] = l; scissor_[1] = t; scissor_[2] = r; scissor_[3] = b;
    ApplyScissor();
  }
  void SetBlendState(BlendH h, const float factor[4]) override {
    auto it = blends_.find(h.id);
    float f[4] = {0, 0, 0, 0};
    if (factor) std::memcpy(f, factor, sizeof f);
    ApplyBlend(it == blends_.end() ? BlendDesc{} : it->second, f);
  }
  void SetDepthStencilState(DepthStencilH h, int ref) override {
    auto it = depths_.find(h.id);
    ApplyDepth(it == depths_.end() ? DepthStencilDesc{} : it->second, ref);
  }
  void SetRasterState(RasterH h) override {
    auto it = rasters_.find(h.id);
    ApplyRaster(it == rasters_.end() ? RasterDesc{} : it->second);
  }
  void SetSamplers(int first, int count, const SamplerH* s) override {
    for (int i = 0; i < count; ++i) {
      int slot = first + i;
      if (slot < 0 || slot >= kMaxTextureSlots) continue;
      auto it = samplers_.find(s ? s[i].id : 0);
      GLuint gl = it == samplers_.end() ? 0 : it->second;
      if (slotSamplers_[slot] != gl) { glBindSampler(GLuint(slot), gl); slotSamplers_[slot] = gl; }
    }
  }
  void SetTexture(int slot, TextureH th) override {
    if (slot < 0 || slot >= kMaxTextureSlots) return;
    slotTextures_[slot] = th;
    GlTexture* t = Find(textures_, th);
    slotTextureP_[slot] = t;
    glActiveTexture(GL_TEXTURE0 + GLenum(slot));
    glBindTexture(GL_TEXTURE_2D, t ? t->tex : 0);
    glActiveTexture(GL_TEXTURE0);
  }
  void SetConstantBuffer(Stage s, int slot, BufferH bh) override {
    if (slot < 0 || slot >= kMaxConstantSlots) return;
    GlBuffer* b = Find(buffers_, bh);
    GLuint point = (s == Stage::Pixel ? kPixelBlockBase : 0) + GLuint(slot);
    glBindBufferBase(GL_UNIFORM_BUFFER, point, b ? b->buf : 0);
  }
  void SetProgram(ProgramH ph) override {
    if (ph == program_) return;
    program_ = ph;
    GlProgram* p = Find(programs_, ph);
    programP_ = p;
    glUseProgram(p ? p->prog : 0);
  }
  void SetInputLayout(LayoutH l) override {
    if (l == layout_ && layoutP_) return;
    layout_ = l;
    layoutP_ = Find(layouts_, l);
  }
  void SetVertexBuffer(BufferH b, uint32_t stride, uint32_t offset) override {
    if (b != vb_ || !vbP_) vbP_ = Find(buffers_, b);
    vb_ = b;
    vbStride_ = stride;
    vbOffset_ = offset;
  }

  void Draw(Topology topo, uint32_t count, uint32_t first) override {
    if (std::exchange(coverNext_, false) && topo == Topology::TriangleList) ClearOutlived();
    ApplyPendingClearsForDraw();
    SettleCopyForDraw();
    if (count == 0 || !Prepare()) return;
    static const GLenum kModes[] = {GL_POINTS, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};
    unsigned ti = unsigned(topo);
    BeginDrawLog();
    glDrawArrays(ti < 6 ? kModes[ti] : GL_POINTS, GLint(first), GLsizei(count));
    EndDrawLog(count);
    MarkTargetsDrawn();
  }
  void DrawIndexed(Topology topo, BufferH ih, uint32_t count, uint32_t firstIndex, uint32_t baseVertex) override {
    if (std::exchange(coverNext_, false) && topo == Topology::TriangleList) ClearOutlived();
    ApplyPendingClearsForDraw();
    SettleCopyForDraw();
    GlBuffer* ib = Find(buffers_, ih);
    if (count == 0 || !ib || ib->desc.kind != BufferKind::Index || !Prepare()) return;
    if (uint64_t(firstIndex) + count > ib->desc.bytes / 4) return;
    static const GLenum kModes[] = {GL_POINTS, GL_POINTS, GL_LINES, GL_LINE_STRIP, GL_TRIANGLES, GL_TRIANGLE_STRIP};
    unsigned ti = unsigned(topo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->buf);
    BeginDrawLog();
    glDrawElementsBaseVertex(ti < 6 ? kModes[ti] : GL_POINTS, GLsizei(count), GL_UNSIGNED_INT,
                             reinterpret_cast<const void*>(uintptr_t(firstIndex) * 4), GLint(baseVertex));
    EndDrawLog(count);
    MarkTargetsDrawn();
  }

  void NextDrawCoversTarget() override { coverNext_ = true; }
  // The draw about to be made writes every pixel of its one target, reading none: the
  // target's clear, if it still waits, would be drawn over unseen, so it is not made.
  // Only what this device can check is checked here; the caller proved the coverage.
  void ClearOutlived() {
    if (onBackBuffer_ || colourCount_ != 1 || depth_) return;
    GlTexture* t = Find(textures_, colours_[0]);
    if (!t || t->msaa || !PendingClearOf(colours_[0].id)) return;
    if (!StateWritesCoveredPixelsWhole(blend_, raster_, scissorOn_, scissor_, viewport_, t->desc.width, t->desc.height))
      return;
    for (const TextureH& s : slotTextures_)
      if (s == colours_[0]) return;
    ForgetPendingClear(colours_[0].id);
    if (drawLogOn_) os::Log("GPU clear: target %u left out (the next draw covers it whole)\n", colours_[0].id);
  }

  // A draw into either texture of an owed copy, or sampling its target, needs the copy.
  void SettleCopyForDraw() {
    if (!deferred_.dst) return;
    for (int i = 0; i < colourCount_; ++i)
      if (colours_[i].id == deferred_.dst || colours_[i].id == deferred_.src) return SettleCopy();
    for (const TextureH& t : slotTextures_)
      if (t.id == deferred_.dst) return SettleCopy();
  }

  // Binds the program's state, the layout's vertex array and its attributes for a draw;
  // false when a bound object is missing.
  bool Prepare() {
    // The bound objects were looked up when bound; the pointers stay valid until their
    // objects are destroyed, which forgets them.
    GlProgram* p = programP_;
    GlLayout* l = layoutP_;
    GlBuffer* b = vbP_;
    if (!p || !l || !b) return false;
    float flip = onBackBuffer_ ? 1.0f : -1.0f;
    if (p->flip != flip && p->flipLoc >= 0) { glUniform1f(p->flipLoc, flip); p->flip = flip; }
    for (GlTexture* t : slotTextureP_)
      if (t && t->needsResolve) Resolve(*t);
    glBindVertexArray(l->vao);
    if (l->boundBuffer != b->buf || l->boundStride != vbStride_ || l->boundOffset != vbOffset_) {
      glBindBuffer(GL_ARRAY_BUFFER, b->buf);
      for (const InputElement& e : l->elements) {
        GLuint loc = GLuint(AttributeLocation(e.semantic, e.index));
        if (e.fixedDefault) {
          glDisableVertexAttribArray(loc);
          glVertexAttrib4f(loc, 0.0f, 0.0f, 0.0f, 1.0f);
          continue;
        }
        const void* at = reinterpret_cast<const void*>(uintptr_t(vbOffset_) + e.offset);
        glEnableVertexAttribArray(loc);
        switch (e.format) {
          case AttribFormat::Float1: glVertexAttribPointer(loc, 1, GL_FLOAT, GL_FALSE, GLsizei(vbStride_), at); break;
          case AttribFormat::Float2: glVertexAttribPointer(loc, 2, GL_FLOAT, GL_FALSE, GLsizei(vbStride_), at); break;
          case AttribFormat::Float3: glVertexAttribPointer(loc, 3, GL_FLOAT, GL_FALSE, GLsizei(vbStride_), at); break;
          case AttribFormat::Float4: glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, GLsizei(vbStride_), at); break;
          case AttribFormat::UNorm8x4: glVertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(vbStride_), at); break;
          case AttribFormat::UInt8x4: glVertexAttribIPointer(loc, 4, GL_UNSIGNED_BYTE, GLsizei(vbStride_), at); break;
        }
      }
      l->boundBuffer = b->buf;
      l->boundStride = vbStride_;
      l->boundOffset = vbOffset_;
    }
    return true;
  }

  // ---- clears, copies, read-back ------------------------------------------------------------------
  struct PendingClear {
    uint32_t id = 0;
    float rgba[4] = {0, 0, 0, 0};
    // The rectangle (left, top, right, bottom) whose clear is already made and whose
    // pixels are the texture's own since; the clear of the rest still waits. Empty at
    // first.
    int made[4] = {0, 0, 0, 0};
  };
  static bool Empty(const int r[4]) { return r[2] <= r[0] || r[3] <= r[1]; }
  static bool Within(const int in[4], const int out[4]) {
    return in[0] >= out[0] && in[1] >= out[1] && in[2] <= out[2] && in[3] <= out[3];
  }
  // The smallest rectangle holding both, when it is their union (one holds the other, or
  // the two share a whole edge side by side); false otherwise.
  static bool Union(const int a[4], const int b[4], int out[4]) {
    if (Within(a, b) || Within(b, a)) {
      std::memcpy(out, Within(a, b) ? b : a, sizeof(int) * 4);
      return true;
    }
    const bool acrossRows = a[1] == b[1] && a[3] == b[3] && a[0] <= b[2] && b[0] <= a[2];
    const bool acrossColumns = a[0] == b[0] && a[2] == b[2] && a[1] <= b[3] && b[1] <= a[3];
    if (!acrossRows && !acrossColumns) return false;
    out[0] = std::min(a[0], b[0]);
    out[1] = std::min(a[1], b[1]);
    out[2] = std::max(a[2], b[2]);
    out[3] = std::max(a[3], b[3]);
    return true;
  }

  // A whole single-sampled texture's clear waits for the texture's first use: the runner
  // often clears the screen and then copies a whole picture over it, and that copy makes
  // the clear needless (or, when it is the copy of last frame, both needless); and a frame
  // may clear the application surface, clear and draw other targets, then clear the
  // application surface again, which makes the first clear needless.
  void ClearColour(int target, const float rgba[4]) override {
    coverNext_ = false;
    if (target < 0 || target >= kMaxColourTargets) return;
    GlTexture* t = onBackBuffer_ ? nullptr : Find(textures_, colours_[target]);
    if (!onBackBuffer_ && !t) return;
    if (t && !t->msaa) {
      const uint32_t id = colours_[target].id;
      // A target already cleared to this very value and not written since stays as it is.
      if (t->solid && std::memcmp(t->solidValue, rgba, sizeof t->solidValue) == 0) {
        ForgetPendingClear(id);
        return;
      }
      // A whole clear lets a picture owed from this texture change hands instead of
      // being copied (a copy owed to it goes when the clear is made: a whole copy may yet
      // take the clear's place).
      if (deferred_.src == id) HandOverOwedPicture();
      if (PendingClear* waiting = PendingClearOf(id)) {
        std::memcpy(waiting->rgba, rgba, sizeof waiting->rgba);
        std::fill(waiting->made, waiting->made + 4, 0);
        return;
      }
      if (pendingCount_ == kPendingClears) ApplyPendingClearAt(0);
      PendingClear& c = pending_[pendingCount_++];
      c = PendingClear{};
      c.id = id;
      std::memcpy(c.rgba, rgba, sizeof c.rgba);
      return;
    }
    glDisable(GL_SCISSOR_TEST);
    glColorMaski(GLuint(target), GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearBufferfv(GL_COLOR, onBackBuffer_ ? 0 : target, rgba);
    if (drawLogOn_) os::Log("GPU clear: target %u\n", t ? colours_[target].id : 0u);
    if (fillEvery_) fill_.cleared += t ? double(t->desc.width) * t->desc.height : BackBufferArea();
    uint8_t m = blend_.writeMask;
    glColorMaski(GLuint(target), m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1);
    if (scissorOn_) glEnable(GL_SCISSOR_TEST);
    if (!t) {
      BackBufferDrawn();
      return;
    }
    Touch(*t);
    t->needsResolve = true;
  }

  PendingClear* PendingClearOf(uint32_t id) {
    for (int i = 0; i < pendingCount_; ++i)
      if (pending_[i].id == id) return &pending_[i];
    return nullptr;
  }
  // The waiting clear of texture `id`, if any, is needless (the texture is freed or
  // covered whole).
  void ForgetPendingClear(uint32_t id) {
    if (PendingClear* c = PendingClearOf(id)) {
      std::copy(c + 1, pending_ + pendingCount_, c);
      --pendingCount_;
    }
  }
  // Texture `id` is about to be used: its waiting clear, if any, is made.
  void ApplyPendingClear(uint32_t id) {
    if (PendingClear* c = PendingClearOf(id)) ApplyPendingClearAt(int(c - pending_));
  }
  void ApplyPendingClears() {
    while (pendingCount_) ApplyPendingClearAt(0);
  }
  // A draw uses its targets and the textures it may sample. A draw into one target under
  // a scissor writes only inside the scissor: the clear is made there alone, and the rest
  // waits on (a tiled picture drawn into one corner is then copied over the rest, and
  // those copies make the waiting rest needless).
  void ApplyPendingClearsForDraw() {
    for (int i = 0; i < pendingCount_;) {
      const uint32_t id = pending_[i].id;
      bool used = depth_.id == id, sampled = false;
      for (int j = 0; j < colourCount_; ++j) used |= colours_[j].id == id;
      for (const TextureH& s : slotTextures_) sampled |= s.id == id;
      if (!used && !sampled) {
        ++i;
        continue;
      }
      int part[4];
      if (!sampled && ScissoredTargetPart(id, part) && MakeClearPart(pending_[i], part)) {
        ++i;
        continue;
      }
      ApplyPendingClearAt(i);
    }
  }
  // The part of texture `id` a draw can write: the scissor within the texture, while `id`
  // is the one colour target bound, with no depth target, and no owed copy names it.
  bool ScissoredTargetPart(uint32_t id, int part[4]) {
    if (!scissorOn_ || onBackBuffer_ || colourCount_ != 1 || colours_[0].id != id || depth_.id) return false;
    if (deferred_.src == id || deferred_.dst == id) return false;
    const GlTexture* t = Find(textures_, colours_[0]);
    if (!t || t->msaa) return false;
    part[0] = std::max(0, scissor_[0]);
    part[1] = std::max(0, scissor_[1]);
    part[2] = std::min(t->desc.width, scissor_[2]);
    part[3] = std::min(t->desc.height, scissor_[3]);
    return true;
  }
  // Makes the waiting clear inside `part` (nothing when it is made there already): false
  // when the part made would no longer be one rectangle, and the whole clear is then due.
  bool MakeClearPart(PendingClear& c, const int part[4]) {
    if (Empty(part) || Within(part, c.made)) return true;
    if (!Empty(c.made)) return false;
    GlTexture* t = Find(textures_, TextureH{c.id});
    if (!t) return false;
    const int rects[1][4] = {{part[0], part[1], part[2], part[3]}};
    ClearRects(*t, c.id, c.rgba, rects, 1);
    std::memcpy(c.made, part, sizeof c.made);
    Touch(*t);
    return true;
  }
  // Clears rectangles (left, top, right, bottom) of texture `t`, and counts them.
  void ClearRects(GlTexture& t, uint32_t id, const float rgba[4], const int (*rects)[4], int n) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.tex, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    for (int i = 0; i < n; ++i) {
      const int* r = rects[i];
      if (Empty(r)) continue;
      const bool whole = r[0] <= 0 && r[1] <= 0 && r[2] >= t.desc.width && r[3] >= t.desc.height;
      if (whole) {
        glDisable(GL_SCISSOR_TEST);
      } else {
        glEnable(GL_SCISSOR_TEST);
        glScissor(r[0], r[1], r[2] - r[0], r[3] - r[1]);   // off-screen: rows top first
      }
      glClearBufferfv(GL_COLOR, 0, rgba);
      if (drawLogOn_)
        os::Log("GPU clear: target %u (waited for its first use) %d,%d to %d,%d\n", id, r[0], r[1], r[2], r[3]);
      if (fillEvery_) fill_.cleared += double(r[2] - r[0]) * (r[3] - r[1]);
    }
    const uint8_t m = blend_.writeMask;
    glColorMaski(0, m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1);
    scissorOn_ ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    ApplyScissor();
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, onBackBuffer_ ? 0 : drawFbo_);
  }
  void ApplyPendingClearAt(int i) {
    const PendingClear c = pending_[i];
    std::copy(pending_ + i + 1, pending_ + pendingCount_, pending_ + i);
    --pendingCount_;
    GlTexture* t = Find(textures_, TextureH{c.id});
    if (!t) return;
    if (deferred_.src == c.id) HandOverOwedPicture();
    else if (deferred_.dst == c.id) deferred_ = {};
    if (!Empty(c.made)) {
      // Only the rest is cleared: the part made holds what was drawn and copied there.
      const int w = t->desc.width, h = t->desc.height;
      const int* m = c.made;
      const int rest[4][4] = {{0, 0, w, m[1]}, {0, m[3], w, h}, {0, m[1], m[0], m[3]}, {m[2], m[1], w, m[3]}};
      ClearRects(*t, c.id, c.rgba, rest, 4);
      Touch(*t);
      return;
    }
    const int whole[1][4] = {{0, 0, t->desc.width, t->desc.height}};
    ClearRects(*t, c.id, c.rgba, whole, 1);
    Touch(*t);
    t->solid = true;
    std::memcpy(t->solidValue, c.rgba, sizeof t->solidValue);
  }

  // A colour clear still waiting stays waiting: the depth clear leaves colour alone, and
  // a later colour clear of the same target may yet take its place.
  void ClearDepthStencil(float depth, int stencil) override {
    GlTexture* t = onBackBuffer_ ? nullptr : Find(textures_, depth_);
    if (!t) return;
    const float value[4] = {depth, float(stencil), 0, 0};
    if (t->solid && std::memcmp(t->solidValue, value, sizeof value) == 0) return;
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearBufferfi(GL_DEPTH_STENCIL, 0, depth, stencil);
    if (fillEvery_) fill_.depthCleared += double(t->desc.width) * t->desc.height;
    glDepthMask(depthState_.depthWrite ? GL_TRUE : GL_FALSE);
    glStencilMask(depthState_.writeMask);
    if (scissorOn_) glEnable(GL_SCISSOR_TEST);
    Touch(*t);
    if (t->msaa) {
      t->needsResolve = true;
    } else {
      t->solid = true;
      std::memcpy(t->solidValue, value, sizeof value);
    }
  }

  void CopyTextureRegion(TextureH dh, int dx, int dy, TextureH sh, int sx, int sy, int w, int h) override {
    coverNext_ = false;
    GlTexture* d = Find(textures_, dh);
    GlTexture* s = Find(textures_, sh);
    if (!d || !s || w <= 0 || h <= 0) return;
    if (!Inside(s->desc, sx, sy, w, h) || !Inside(d->desc, dx, dy, w, h)) return;
    // A pending clear of a destination the copy covers whole would be overwritten at once.
    const bool covers = dx == 0 && dy == 0 && w == d->desc.width && h == d->desc.height;
    if (covers && d != s && !d->msaa) ForgetPendingClear(dh.id);
    // A clear made only in part waits on where the copy writes: the copy's rectangle
    // joins the part made (from a source outside the part still waiting).
    const bool joined = CopyJoinsMadePart(dh, d, sh, sx, sy, dx, dy, w, h);
    if (!joined) ApplyPendingClear(dh.id);
    if (!joined || sh != dh) ApplyPendingClear(sh.id);
    // The same copy again, with neither texture written since, changes nothing.
    const GlTexture::Copy again{sh.id, s->version, d->version, {sx, sy, w, h, dx, dy}};
    const GlTexture::Copy& last = d->lastCopy;
    if (d != s && last.src == again.src && last.srcVersion == again.srcVersion && last.version == again.version &&
        std::memcmp(last.rect, again.rect, sizeof again.rect) == 0)
      return;
    if (Twins(*d, *s) && covers && sx == 0 && sy == 0) {
      // A whole picture into its twin is only noted: the source keeps it until either
      // texture is used otherwise (SettleCopy), and the window may take it from there.
      if (deferred_.dst != dh.id) SettleCopy();
      deferred_ = {dh.id, sh.id};
    } else {
      if (deferred_.dst == dh.id || deferred_.src == dh.id || deferred_.dst == sh.id) SettleCopy();
      Blit(*s, *d, sx, sy, dx, dy, w, h);
    }
    Touch(*d);
    d->lastCopy = again;
    d->lastCopy.version = d->version;
  }

  bool CopyJoinsMadePart(TextureH dh, GlTexture* d, TextureH sh, int sx, int sy, int dx, int dy, int w, int h) {
    PendingClear* c = PendingClearOf(dh.id);
    if (!c || Empty(c->made) || d->msaa || deferred_.src == dh.id || deferred_.dst == dh.id) return false;
    const int from[4] = {sx, sy, sx + w, sy + h}, to[4] = {dx, dy, dx + w, dy + h};
    if (sh == dh && !Within(from, c->made)) return false;
    int joined[4];
    if (!Union(c->made, to, joined)) return false;
    std::memcpy(c->made, joined, sizeof joined);
    // Made everywhere: nothing of the clear waits.
    if (joined[0] <= 0 && joined[1] <= 0 && joined[2] >= d->desc.width && joined[3] >= d->desc.height)
      ForgetPendingClear(dh.id);
    return true;
  }

  // Textures of one size and kind whose whole level 0 can stand for each other: single-
  // sampled colour targets of one level, stored alike.
  static bool Twins(const GlTexture& a, const GlTexture& b) {
    const TextureDesc &x = a.desc, &y = b.desc;
    return &a != &b && x.format == Format::RGBA8 && y.format == Format::RGBA8 && x.renderTarget && y.renderTarget &&
           !a.msaa && !b.msaa && a.levels == 1 && b.levels == 1 && x.width == y.width && x.height == y.height;
  }

  // A framebuffer copy of a rectangle of level 0 (no draw state is used or changed).
  void Blit(GlTexture& s, GlTexture& d, int sx, int sy, int dx, int dy, int w, int h) {
    Resolve(s);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.tex, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, d.tex, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(sx, sy, sx + w, sy + h, dx, dy, dx + w, dy + h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (fillEvery_) fill_.copied += double(w) * h;
    if (scissorOn_) glEnable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, onBackBuffer_ ? 0 : drawFbo_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  }

  // The whole copy a texture is still owed is made now: before it is written, read
  // otherwise than into the window, or freed, and before its source is written or freed.
  // Its version stays: it holds what it was said to hold.
  void SettleCopy() {
    if (!deferred_.dst) return;
    // A clear of the target waiting since the copy was noted covers the copy: making the
    // clear drops it.
    if (PendingClearOf(deferred_.dst)) return ApplyPendingClear(deferred_.dst);
    const DeferredCopy c = deferred_;
    deferred_ = {};
    GlTexture* d = Find(textures_, TextureH{c.dst});
    GlTexture* s = Find(textures_, TextureH{c.src});
    if (d && s) Blit(*s, *d, 0, 0, 0, 0, d->desc.width, d->desc.height);
  }
  void SettleCopyIfUses(uint32_t id) {
    if (id && (deferred_.dst == id || deferred_.src == id)) SettleCopy();
  }

  // The texture whose storage holds what `t` holds: its source while its copy is owed.
  GlTexture& Holder(GlTexture& t) {
    if (deferred_.dst)
      if (GlTexture* d = Find(textures_, TextureH{deferred_.dst}); d == &t)
        if (GlTexture* s = Find(textures_, TextureH{deferred_.src})) return *s;
    return t;
  }

  // The source of an owed copy is about to be cleared whole: its storage, which holds the
  // picture, goes to the copy's target, and the target's storage, about to be cleared,
  // to the source. No pixel moves.
  void HandOverOwedPicture() {
    const DeferredCopy c = deferred_;
    deferred_ = {};
    GlTexture* d = Find(textures_, TextureH{c.dst});
    GlTexture* s = Find(textures_, TextureH{c.src});
    if (!d || !s) return;
    std::swap(d->tex, s->tex);
    d->solid = s->solid;
    std::memcpy(d->solidValue, s->solidValue, sizeof d->solidValue);
    s->solid = false;
    for (int i = 0; i < kMaxTextureSlots; ++i)
      if (slotTextures_[i].id == c.dst || slotTextures_[i].id == c.src) {
        glActiveTexture(GL_TEXTURE0 + GLenum(i));
        glBindTexture(GL_TEXTURE_2D, slotTextureP_[i] ? slotTextureP_[i]->tex : 0);
      }
    glActiveTexture(GL_TEXTURE0);
    bool attached = false;
    for (int i = 0; i < colourCount_; ++i) attached |= colours_[i].id == c.dst || colours_[i].id == c.src;
    if (attached && !onBackBuffer_) {
      TextureH colours[kMaxColourTargets];
      std::copy(colours_, colours_ + kMaxColourTargets, colours);
      SetRenderTargets(colours, colourCount_, depth_);
    }
  }

  bool CopyToBackBuffer(TextureH sh) override {
    ApplyPendingClear(sh.id);
    GlTexture* s = Find(textures_, sh);
    int bw = 0, bh = 0;
    BackBufferSize(&bw, &bh);
    if (!s || s->desc.format != Format::RGBA8 || s->desc.width != bw || s->desc.height != bh) return false;
    const Shown c{sh.id, s->version};
    // Already shown and nothing drawn over it, or already waiting on the back buffer.
    if ((!backChanged_ && front_ == c) || back_ == c) return true;
    BlitToBackBuffer(*s);
    back_ = c;
    backChanged_ = true;
    return true;
  }

  void BlitToBackBuffer(GlTexture& shown) {
    int bw = 0, bh = 0;
    BackBufferSize(&bw, &bh);
    GlTexture& s = Holder(shown);
    Resolve(s);
    // One framebuffer blit instead of a textured quad: software renderers copy it without
    // running a fragment program per pixel. The texture is stored top row first and the
    // back buffer bottom row first, hence the reversed destination rows.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.tex, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, bw, bh, 0, bh, bw, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (fillEvery_) fill_.flipped += double(bw) * bh;
    if (scissorOn_) glEnable(GL_SCISSOR_TEST);
    if (!onBackBuffer_) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  }

  bool ReadPixels(TextureH sh, int x, int y, int w, int h, void* out, int pitch) override {
    ApplyPendingClear(sh.id);
    if (w <= 0 || h <= 0 || !out || pitch < w * 4) return false;
    glPixelStorei(GL_PACK_ROW_LENGTH, pitch % 4 == 0 ? pitch / 4 : 0);
    bool rowByRow = pitch % 4 != 0;
    auto* dst = static_cast<uint8_t*>(out);
    if (sh) {
      GlTexture* found = Find(textures_, sh);
      if (!found || found->desc.format != Format::RGBA8 || !Inside(found->desc, x, y, w, h)) {
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        return false;
      }
      GlTexture* t = &Holder(*found);
      Resolve(*t);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->tex, 0);
      glReadBuffer(GL_COLOR_ATTACHMENT0);
      if (rowByRow) {
        for (int r = 0; r < h; ++r) glReadPixels(x, y + r, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, dst + size_t(r) * pitch);
      } else {
        glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, dst);
      }
    } else {
      int bw = 0, bh = 0;
      BackBufferSize(&bw, &bh);
      if (x < 0 || y < 0 || x + w > bw || y + h > bh) {
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        return false;
      }
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glReadBuffer(GL_BACK);
      // The window's rows are bottom-up: read them one by one into top-down order.
      for (int r = 0; r < h; ++r)
        glReadPixels(x, bh - 1 - (y + r), w, 1, GL_RGBA, GL_UNSIGNED_BYTE, dst + size_t(r) * pitch);
    }
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
  }

  void Flush() override {
    ApplyPendingClears();
    glFlush();
  }

private:
  template <class T, class H>
  static T* Find(std::unordered_map<uint32_t, T>& m, H h) {
    if (!h) return nullptr;
    auto it = m.find(h.id);
    return it == m.end() ? nullptr : &it->second;
  }
  // Index buffers are filled through the copy target: the element target belongs to the
  // bound vertex array, and is bound only for their draws.
  static GLenum Target(BufferKind k) {
    return k == BufferKind::Constant ? GL_UNIFORM_BUFFER : k == BufferKind::Index ? GL_COPY_WRITE_BUFFER : GL_ARRAY_BUFFER;
  }
  static bool Inside(const TextureDesc& d, int x, int y, int w, int h) {
    return x >= 0 && y >= 0 && w > 0 && h > 0 && x <= d.width - w && y <= d.height - h;
  }

  // Whether level 0 of the bound texture holds 8 bits in each of its four channels.
  static bool EightBitsEach() {
    for (GLenum size : {GL_TEXTURE_RED_SIZE, GL_TEXTURE_GREEN_SIZE, GL_TEXTURE_BLUE_SIZE, GL_TEXTURE_ALPHA_SIZE}) {
      GLint bits = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, size, &bits);
      if (bits != 8) return false;
    }
    return true;
  }

  void FreeTexture(GlTexture& t) {
    if (t.tex) glDeleteTextures(1, &t.tex);
    if (t.msaa) glDeleteRenderbuffers(1, &t.msaa);
    t.tex = t.msaa = 0;
  }
  void RebindTexture(int slot) {
    GlTexture* t = Find(textures_, slotTextures_[slot]);
    glActiveTexture(GL_TEXTURE0 + GLenum(slot));
    glBindTexture(GL_TEXTURE_2D, t ? t->tex : 0);
  }

  void Attach(GLenum fb, GLenum attachment, GlTexture* t) {
    if (t && t->msaa) {
      glFramebufferTexture2D(fb, attachment, GL_TEXTURE_2D, 0, 0);
      glFramebufferRenderbuffer(fb, attachment, GL_RENDERBUFFER, t->msaa);
    } else {
      glFramebufferRenderbuffer(fb, attachment, GL_RENDERBUFFER, 0);
      glFramebufferTexture2D(fb, attachment, GL_TEXTURE_2D, t ? t->tex : 0, 0);
    }
  }

  void MarkTargetsDrawn() {
    if (onBackBuffer_) {
      BackBufferDrawn();
      return;
    }
    for (int i = 0; i < colourCount_; ++i)
      if (GlTexture* t = Find(textures_, colours_[i])) {
        Touch(*t);
        if (t->msaa) t->needsResolve = true;
      }
    // A draw that can write neither depth nor stencil leaves the depth target as it was:
    // a depth buffer nothing writes keeps its clear, and the next identical clear of it is
    // skipped instead of filling a whole window again every frame.
    const DepthStencilDesc& z = depthState_;
    const bool writesDepth = z.depthEnable && z.depthWrite;
    const bool writesStencil = z.stencilEnable && z.writeMask != 0;
    if (!writesDepth && !writesStencil) return;
    if (GlTexture* t = Find(textures_, depth_)) {
      Touch(*t);
      if (t->msaa) t->needsResolve = true;
    }
  }
  void Touch(GlTexture& t) {
    t.version = ++versions_;
    t.solid = false;
  }
  void BackBufferDrawn() {
    back_ = {};
    backChanged_ = true;
  }
  static int SDLCALL WatchWindow(void* self, SDL_Event* e) {
    auto* d = static_cast<GlDevice*>(self);
    if (e->type != SDL_WINDOWEVENT || e->window.windowID != SDL_GetWindowID(d->window_)) return 0;
    switch (e->window.event) {
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_SIZE_CHANGED: d->exposed_ = true; break;
      default: break;
    }
    return 0;
  }

  void Resolve(GlTexture& t) {
    if (!t.msaa || !t.needsResolve) return;
    bool depth = t.desc.format == Format::D24S8;
    GLenum att = depth ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, att, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, att, GL_RENDERBUFFER, t.msaa);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, att, GL_TEXTURE_2D, t.tex, 0);
    if (!depth) { glReadBuffer(GL_COLOR_ATTACHMENT0); glDrawBuffer(GL_COLOR_ATTACHMENT0); }
    glDisable(GL_SCISSOR_TEST);
    glBlitFramebuffer(0, 0, t.desc.width, t.desc.height, 0, 0, t.desc.width, t.desc.height,
                      depth ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT : GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (fillEvery_) fill_.copied += double(t.desc.width) * t.desc.height;
    if (scissorOn_) glEnable(GL_SCISSOR_TEST);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, att, GL_RENDERBUFFER, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, att, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, onBackBuffer_ ? 0 : drawFbo_);
    t.needsResolve = false;
  }

  // Fill statistics (VX_GPU_FILL_STATS=N): every N presents, the mean per frame of the
  // pixels drawn (fragments the draws shaded), cleared and copied, and of the depth targets
  // cleared, in whole windows.
  // A measuring aid for the frame's cost on a software renderer; off by default.
  struct FillCount { double shaded = 0, cleared = 0, copied = 0, flipped = 0, depthCleared = 0; int frames = 0; };
  FillCount fill_;
  int fillEvery_ = 0;
  GLuint fillQuery_ = 0;
  GLenum fillKind_ = GL_SAMPLES_PASSED;
  double BackBufferArea() {
    int w = 0, h = 0;
    BackBufferSize(&w, &h);
    return double(w) * h;
  }
  void StartFillStats() {
    fillEvery_ = std::max(0, std::atoi(os::GetEnv("VX_GPU_FILL_STATS").c_str()));
    if (!fillEvery_) return;
    if (epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query")) fillKind_ = GL_FRAGMENT_SHADER_INVOCATIONS_ARB;
    glGenQueries(1, &fillQuery_);
    glBeginQuery(fillKind_, fillQuery_);
  }
  void CountFrameFill() {
    if (!fillEvery_) return;
    glEndQuery(fillKind_);
    GLuint64 shaded = 0;
    glGetQueryObjectui64v(fillQuery_, GL_QUERY_RESULT, &shaded);
    fill_.shaded += double(shaded);
    if (++fill_.frames >= fillEvery_) {
      const double a = BackBufferArea() * fill_.frames;
      os::Log("GPU fill per frame (windows): shaded %.2f cleared %.2f copied %.2f flipped %.2f depth cleared %.2f\n",
              fill_.shaded / a, fill_.cleared / a, fill_.copied / a, fill_.flipped / a, fill_.depthCleared / a);
      fill_ = {};
    }
    glBeginQuery(fillKind_, fillQuery_);
  }

  // Draw log (VX_GPU_DRAW_LOG=N): every N presents, one line a draw of the next frame (the
  // pixels it wrote, its program, texture, target and blending, and the time from its call
  // to its pixels being made, the renderer's work before it finished first) and one a clear
  // made. Finds the draws that cost a frame most; each logged draw waits for the renderer,
  // so it is off by default.
  int drawLogEvery_ = 0, drawLogCountdown_ = 0;
  bool drawLogOn_ = false;
  GLuint drawLogQuery_ = 0, drawLogShadedQuery_ = 0;
  std::chrono::steady_clock::time_point drawLogStart_;
  void StartDrawLog() {
    drawLogEvery_ = std::max(0, std::atoi(os::GetEnv("VX_GPU_DRAW_LOG").c_str()));
    drawLogCountdown_ = drawLogEvery_;
    if (!drawLogEvery_) return;
    glGenQueries(1, &drawLogQuery_);
    // Fragments shaded, beside those written: a draw whose program discards, or whose
    // fragments fail a test, costs what it shades.
    if (epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query")) glGenQueries(1, &drawLogShadedQuery_);
  }
  void CountFrameForDrawLog() {
    if (!drawLogEvery_) return;
    if (drawLogOn_) os::Log("GPU draw log: frame ends\n");
    drawLogOn_ = --drawLogCountdown_ == 0;
    if (drawLogOn_) drawLogCountdown_ = drawLogEvery_;
  }
  void BeginDrawLog() {
    if (!drawLogOn_) return;
    glFinish();
    drawLogStart_ = std::chrono::steady_clock::now();
    glBeginQuery(GL_SAMPLES_PASSED, drawLogQuery_);
    if (drawLogShadedQuery_ && !fillEvery_) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, drawLogShadedQuery_);
  }
  void EndDrawLog(uint32_t vertices) {
    if (!drawLogOn_) return;
    glEndQuery(GL_SAMPLES_PASSED);
    GLuint64 written = 0;
    glGetQueryObjectui64v(drawLogQuery_, GL_QUERY_RESULT, &written);
    GLuint64 shaded = written;
    if (drawLogShadedQuery_ && !fillEvery_) {
      glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
      glGetQueryObjectui64v(drawLogShadedQuery_, GL_QUERY_RESULT, &shaded);
    }
    glFinish();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - drawLogStart_).count();
    GlTexture* target = onBackBuffer_ ? nullptr : Find(textures_, colours_[0]);
    int tw = 0, th = 0;
    if (target) {
      tw = target->desc.width;
      th = target->desc.height;
    } else {
      BackBufferSize(&tw, &th);
    }
    os::Log("GPU draw: %.3f windows (%.3f shaded) program %u texture %u target %u (%dx%d) blend %d vertices %u %.3f ms\n",
            double(written) / BackBufferArea(), double(shaded) / BackBufferArea(), program_.id, slotTextures_[0].id, target ? colours_[0].id : 0u, tw, th,
            int(blend_.enable), vertices, ms);
  }

  int TargetHeight() {
    if (onBackBuffer_) {
      int w = 0, h = 0;
      BackBufferSize(&w, &h);
      return h;
    }
    return 0;   // unused for off-screen targets: they are stored top row first
  }
  void ApplyViewport() {
    const Viewport& v = viewport_;
    int y = onBackBuffer_ ? TargetHeight() - v.y - v.height : v.y;
    glViewport(v.x, y, std::max(0, v.width), std::max(0, v.height));
    glDepthRange(v.minDepth, v.maxDepth);
  }
  void ApplyScissor() {
    int l = scissor_[0], t = scissor_[1], r = scissor_[2], b = scissor_[3];
    int w = std::max(0, r - l), h = std::max(0, b - t);
    int y = onBackBuffer_ ? TargetHeight() - b : t;
    glScissor(l, y, w, h);
  }
  void ApplyFrontFace() {
    // Clockwise on screen; the off-screen flip mirrors the picture, and with it the winding.
    bool ccw = raster_.frontCounterClockwise;
    if (!onBackBuffer_) ccw = !ccw;
    glFrontFace(ccw ? GL_CCW : GL_CW);
  }
  void ApplyBlend(const BlendDesc& d, const float f[4]) {
    blend_ = d;
    d.enable ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    glBlendFuncSeparate(BlendOf(d.srcColor), BlendOf(d.dstColor), BlendOf(d.srcAlpha), BlendOf(d.dstAlpha));
    glBlendEquationSeparate(BlendOpOf(d.colorOp), BlendOpOf(d.alphaOp));
    glColorMask(d.writeMask & 1, (d.writeMask >> 1) & 1, (d.writeMask >> 2) & 1, (d.writeMask >> 3) & 1);
    std::memcpy(blendFactor_, f, sizeof blendFactor_);
    glBlendColor(f[0], f[1], f[2], f[3]);
  }
  void ApplyDepth(const DepthStencilDesc& d, int ref) {
    depthState_ = d;
    d.depthEnable ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
    glDepthFunc(CompareOf(d.depthFunc));
    d.stencilEnable ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
    // Which GL face is "front" follows glFrontFace, which already matches the layer's.
    glStencilFuncSeparate(GL_FRONT, CompareOf(d.front.func), ref, d.readMask);
    glStencilFuncSeparate(GL_BACK, CompareOf(d.back.func), ref, d.readMask);
    glStencilOpSeparate(GL_FRONT, StencilOpOf(d.front.fail), StencilOpOf(d.front.depthFail), StencilOpOf(d.front.pass));
    glStencilOpSeparate(GL_BACK, StencilOpOf(d.back.fail), StencilOpOf(d.back.depthFail), StencilOpOf(d.back.pass));
    glStencilMask(d.writeMask);
  }
  void ApplyRaster(const RasterDesc& d) {
    raster_ = d;
    glPolygonMode(GL_FRONT_AND_BACK, d.fill == Fill::Wireframe ? GL_LINE : GL_FILL);
    if (d.cull == Cull::None) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glCullFace(d.cull == Cull::Front ? GL_FRONT : GL_BACK);
    }
    scissorOn_ = d.scissorEnable;
    scissorOn_ ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
    ApplyFrontFace();
  }

  SDL_Window* window_;
  SDL_GLContext ctx_;
  SDL_threadID owner_;  // the thread that made the context and draws with it
  uint32_t next_ = 0;
  GLint maxTexture_ = 2048, maxSamples_ = 1;
  bool s3tc_ = false, aniso_ = false;
  int swapInterval_ = 0;
  GLuint drawFbo_ = 0, readFbo_ = 0, resolveFbo_ = 0;

  std::unordered_map<uint32_t, GlTexture> textures_;
  std::unordered_map<uint32_t, GlBuffer> buffers_;
  std::unordered_map<uint32_t, GlProgram> programs_;
  std::unordered_map<uint32_t, GlLayout> layouts_;
  std::unordered_map<uint32_t, BlendDesc> blends_;
  std::unordered_map<uint32_t, DepthStencilDesc> depths_;
  std::unordered_map<uint32_t, RasterDesc> rasters_;
  std::unordered_map<uint32_t, GLuint> samplers_;

  // Which texture's version the back buffer and the window hold (id 0: something else).
  struct Shown {
    uint32_t id = 0;
    uint64_t version = 0;
    bool operator==(const Shown& o) const { return id != 0 && id == o.id && version == o.version; }
  };
  Shown back_, front_;
  bool backChanged_ = false;   // drawn since the last swap
  // Whole colour clears of textures not made yet, oldest first; when all are taken, the
  // oldest is made to free one.
  static constexpr int kPendingClears = 4;
  PendingClear pending_[kPendingClears];
  int pendingCount_ = 0;
  // A whole copy between twin textures not made yet (dst 0: none); the source is not
  // written while it is owed.
  struct DeferredCopy {
    uint32_t dst = 0, src = 0;
  } deferred_;
  std::atomic<bool> exposed_{true};
  uint64_t versions_ = 0;

  TextureH colours_[kMaxColourTargets];
  int colourCount_ = 0;
  TextureH depth_;
  bool onBackBuffer_ = true;
  Viewport viewport_;
  int scissor_[4] = {0, 0, 0, 0};
  bool scissorOn_ = false;
  bool coverNext_ = false;
  BlendDesc blend_;
  float blendFactor_[4] = {0, 0, 0, 0};
  DepthStencilDesc depthState_;
  RasterDesc raster_;
  TextureH slotTextures_[kMaxTextureSlots];
  GLuint slotSamplers_[kMaxTextureSlots] = {};
  GlTexture* slotTextureP_[kMaxTextureSlots] = {};
  ProgramH program_;
  LayoutH layout_;
  BufferH vb_;
  GlProgram* programP_ = nullptr;
  GlLayout* layoutP_ = nullptr;
  GlBuffer* vbP_ = nullptr;
  uint32_t vbStride_ = 0, vbOffset_ = 0;
};

std::unique_ptr<Device> CreateGl(win::Handle window, std::string* why) {
  auto* sdlWindow = static_cast<SDL_Window*>(win::sys::SdlWindowOf(window));
  if (!sdlWindow) {
    *why = "the window is not an SDL window";
    return nullptr;
  }
  if (!(SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_OPENGL)) {
    *why = "the video driver has no OpenGL";
    return nullptr;
  }
  SDL_GLContext ctx = SDL_GL_CreateContext(sdlWindow);
  if (!ctx) {
    *why = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    return nullptr;
  }
  if (epoxy_gl_version() < 33) {
    *why = "OpenGL 3.3 core is not available";
    SDL_GL_DeleteContext(ctx);
    return nullptr;
  }
  auto dev = std::make_unique<GlDevice>(sdlWindow, ctx);
  os::KeepLoadedLibrariesForLeakReports();  // what the context loaded of the driver
  if (!dev->Start()) {
    *why = "OpenGL set-up failed";
    return nullptr;
  }
  os::Log("GPU: OpenGL %s on %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                       reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return dev;
}

}  // namespace

const sys::BackEnd sys::kGlBackEnd = {"gl", CreateGl};

}  // namespace gpu
