// The null GPU device: used when no OpenGL is available. Objects are records so that
// callers see ordinary handles; nothing is drawn and read-back gives zeros.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/gpu_sys.h"

namespace gpu {
namespace {

// Stands in for a graphics device with plain bookkeeping. Handles are numbered from one counter
// shared by the different kinds of object, so the first id is 1 and a texture and a buffer do not
// get the same number. Only textures and buffers leave state behind, a description for the first
// and real bytes for the second; the other objects are bare numbers, so destroying them has
// nothing to undo. Drawing and state-setting calls are accepted and dropped. The factory at the
// end builds the device for a window and is published through kNullBackEnd.
class NullDevice final : public Device {
public:
  explicit NullDevice(win::Handle w) {
    // A window that cannot tell its size gives a 1 by 1 back buffer; both values are set again
    // because the failed call may have written one of them.
    if (!win::GetClientSize(w, &bbW_, &bbH_)) { bbW_ = 1; bbH_ = 1; }
  }
  const char* Name() const override { return "null"; }
  bool IsReal() const override { return false; }
  void BackBufferSize(int* w, int* h) override { *w = bbW_; *h = bbH_; }
  bool ResizeBackBuffer(int w, int h) override { bbW_ = w; bbH_ = h; return true; }
  bool Present(int) override { return true; }
  int MaxTextureSize() override { return 16384; }
  bool SupportsSamples(Format, int samples) override { return samples == 1; }

  TextureH CreateTexture(const TextureDesc& d, const void*, int) override {
    if (d.width <= 0 || d.height <= 0) return {};
    TextureH h{++next_};
    textures_[h.id] = d;
    return h;
  }
  void UpdateTexture(TextureH, int, int, int, int, int, const void*, int) override {}
  void GenerateMips(TextureH) override {}
  bool GetTextureDesc(TextureH t, TextureDesc* d) override {
    auto it = textures_.find(t.id);
    if (it == textures_.end()) return false;
    *d = it->second;
    return true;
  }
  void DestroyTexture(TextureH t) override { textures_.erase(t.id); }

  // Buffers keep their bytes: callers write vertices through Map.
  BufferH CreateBuffer(const BufferDesc& d, const void* initial) override {
    // A zero-byte buffer is refused: an empty vector's data() may be null, which Map also returns
    // for an unknown handle.
    if (d.bytes == 0) return {};
    BufferH h{++next_};
    auto& mem = buffers_[h.id];
    mem.assign(d.bytes, 0);
    if (initial) std::memcpy(mem.data(), initial, d.bytes);
    return h;
  }
  void* Map(BufferH b, MapMode) override {
    auto it = buffers_.find(b.id);
    // The pointer stays good until DestroyBuffer: the vector is not resized after creation, and an
    // unordered_map does not move its elements when it grows.
    return it == buffers_.end() ? nullptr : it->second.data();
  }
  void Unmap(BufferH) override {}
  const void* MapRead(BufferH b, uint32_t offset, uint32_t bytes) override {
    auto it = buffers_.find(b.id);
    // The offset is tested first so that the subtraction cannot wrap, and nothing adds offset and
    // bytes, whose 32-bit sum could. With 16 bytes stored, offset 12 and 8 bytes fail because only
    // 4 remain.
    if (it == buffers_.end() || offset > it->second.size() || bytes > it->second.size() - offset) return nullptr;
    return it->second.data() + offset;
  }
  void UpdateBuffer(BufferH b, uint32_t offset, uint32_t bytes, const void* data) override {
    auto it = buffers_.find(b.id);
    if (it == buffers_.end() || offset > it->second.size()) return;
    // A write that runs past the end is cut short, where MapRead refuses the whole range: 8 bytes
    // at offset 12 of a 16-byte buffer store 4.
    size_t n = std::min<size_t>(bytes, it->second.size() - offset);
    std::memcpy(it->second.data() + offset, data, n);
  }
  void DestroyBuffer(BufferH b) override { buffers_.erase(b.id); }

  ProgramH CreateProgram(const ProgramDesc&, std::string*) override { return ProgramH{++next_}; }
  void DestroyProgram(ProgramH) override {}
  LayoutH CreateInputLayout(const InputElement*, int) override { return LayoutH{++next_}; }
  void DestroyInputLayout(LayoutH) override {}
  BlendH CreateBlendState(const BlendDesc&) override { return BlendH{++next_}; }
  DepthStencilH CreateDepthStencilState(const DepthStencilDesc&) override { return DepthStencilH{++next_}; }
  RasterH CreateRasterState(const RasterDesc&) override { return RasterH{++next_}; }
  SamplerH CreateSampler(const SamplerDesc&) override { return SamplerH{++next_}; }
  void DestroyBlendState(BlendH) override {}
  void DestroyDepthStencilState(DepthStencilH) override {}
  void DestroyRasterState(RasterH) override {}
  void DestroySampler(SamplerH) override {}

  void SetRenderTargets(const TextureH*, int, TextureH) override {}
  void SetViewport(const Viewport&) override {}
  void SetScissor(int, int, int, int) override {}
  void SetBlendState(BlendH, const float*) override {}
  void SetDepthStencilState(DepthStencilH, int) override {}
  void SetRasterState(RasterH) override {}
  void SetSamplers(int, int, const SamplerH*) override {}
  void SetTexture(int, TextureH) override {}
  void SetConstantBuffer(Stage, int, BufferH) override {}
  void SetProgram(ProgramH) override {}
  void SetInputLayout(LayoutH) override {}
  void SetVertexBuffer(BufferH, uint32_t, uint32_t) override {}
  void Draw(Topology, uint32_t, uint32_t) override {}
  void DrawIndexed(Topology, BufferH, uint32_t, uint32_t, uint32_t) override {}
  void ClearColour(int, const float*) override {}
  void ClearDepthStencil(float, int) override {}
  void CopyTextureRegion(TextureH, int, int, TextureH, int, int, int, int) override {}
  bool ReadPixels(TextureH, int, int, int w, int h, void* out, int pitch) override {
    if (w <= 0 || h <= 0) return false;
    // Four bytes are cleared for each pixel and the padding up to pitch is left alone. A 2 by 2
    // read with pitch 16 touches bytes 0 to 7 and 16 to 23. The handle is not looked up.
    for (int row = 0; row < h; ++row) std::memset(static_cast<uint8_t*>(out) + size_t(row) * pitch, 0, size_t(w) * 4);
    return true;
  }
  void Flush() override {}

private:
  int bbW_ = 1, bbH_ = 1;
  uint32_t next_ = 0;
  std::unordered_map<uint32_t, TextureDesc> textures_;
  std::unordered_map<uint32_t, std::vector<uint8_t>> buffers_;
};

std::unique_ptr<Device> CreateNull(win::Handle window, std::string*) {
  return std::make_unique<NullDevice>(window);
}

}  // namespace

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this source file.
const sys::BackEnd sys::kNullBackEnd = {"null", CreateNull};

}  // namespace gpu
