// The recording device: forwards every call to the device it wraps and records each
// draw (topology, texture, layout, the exact vertex bytes read), each clear and each
// present, so tests can check what the engine drew without reading pixels.
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/gpu.h"

namespace gpu {
namespace {

// Stands between the engine and a real device, keeping enough state in ordinary memory to describe
// each draw without asking the device for its buffers. Buffer writes land in shadow copies and go
// on to the wrapped device, mapped ones at Unmap. The Set calls remember the program, layout, slot
// 0 texture and vertex buffer before passing them on. Draw and DrawIndexed join those bindings
// with the shadow bytes into a record appended to the log. Handles are the wrapped device's own,
// so one id names both a device buffer and its shadow.
class CaptureDevice final : public Device {
public:
  explicit CaptureDevice(std::unique_ptr<Device> inner) : in_(std::move(inner)) {}
  const char* Name() const override { return in_->Name(); }
  bool IsReal() const override { return in_->IsReal(); }
  CaptureLog* Capture() override { return &log_; }

  void BackBufferSize(int* w, int* h) override { in_->BackBufferSize(w, h); }
  bool ResizeBackBuffer(int w, int h) override { return in_->ResizeBackBuffer(w, h); }
  // Counted before the call, so a present the device reports as failed is in the total too.
  bool Present(int sync) override { ++log_.presents; return in_->Present(sync); }
  int MaxTextureSize() override { return in_->MaxTextureSize(); }
  bool SupportsSamples(Format f, int n) override { return in_->SupportsSamples(f, n); }

  TextureH CreateTexture(const TextureDesc& d, const void* p, int pitch) override { return in_->CreateTexture(d, p, pitch); }
  void UpdateTexture(TextureH t, int mip, int x, int y, int w, int h, const void* p, int pitch) override {
    in_->UpdateTexture(t, mip, x, y, w, h, p, pitch);
  }
  void GenerateMips(TextureH t) override { in_->GenerateMips(t); }
  bool GetTextureDesc(TextureH t, TextureDesc* d) override { return in_->GetTextureDesc(t, d); }
  void DestroyTexture(TextureH t) override { in_->DestroyTexture(t); }

  // Every buffer has a shadow copy here: the draw records read vertices from it.
  BufferH CreateBuffer(const BufferDesc& d, const void* initial) override {
    BufferH b = in_->CreateBuffer(d, initial);
    // A failed creation gets no shadow, so later calls with that handle find nothing.
    if (b) {
      auto& mem = shadow_[b.id];
      // The size set here is the bound for every later range check. Zero filling gives bytes
      // nobody has written a defined value in the records.
      mem.assign(d.bytes, 0);
      if (initial) std::memcpy(mem.data(), initial, d.bytes);
    }
    return b;
  }
  // The caller writes into the shadow, whatever the mode, and the device sees nothing until Unmap.
  // The pointer holds until DestroyBuffer, as the vector is not resized after creation.
  void* Map(BufferH b, MapMode) override {
    auto it = shadow_.find(b.id);
    return it == shadow_.end() ? nullptr : it->second.data();
  }
  void* MapRange(BufferH b, uint32_t offset, uint32_t bytes, MapMode) override {
    auto it = shadow_.find(b.id);
    // The offset is tested first so that the subtraction cannot wrap. In a 100-byte buffer, offset
    // 96 with 8 bytes fails, since only 4 remain.
    if (it == shadow_.end() || offset > it->second.size() || bytes > it->second.size() - offset) return nullptr;
    return it->second.data() + offset;
  }
  void Unmap(BufferH b) override {
    auto it = shadow_.find(b.id);
    if (it == shadow_.end()) return;
    // Discard gives up the device buffer's old contents, so the whole shadow is sent, even when
    // MapRange handed out only a few bytes.
    if (void* p = in_->Map(b, MapMode::Discard)) {
      std::memcpy(p, it->second.data(), it->second.size());
      in_->Unmap(b);
    }
  }
  // Answered from the shadow alone, so no mapping is opened on the device, and writes still
  // waiting for Unmap are already visible.
  const void* MapRead(BufferH b, uint32_t offset, uint32_t bytes) override {
    auto it = shadow_.find(b.id);
    if (it == shadow_.end() || offset > it->second.size() || bytes > it->second.size() - offset) return nullptr;
    return it->second.data() + offset;
  }
  void UpdateBuffer(BufferH b, uint32_t offset, uint32_t bytes, const void* data) override {
    auto it = shadow_.find(b.id);
    // The shadow takes only what fits: 16 bytes at offset 90 of a 100-byte buffer store 10. The
    // device gets the arguments unclamped.
    if (it != shadow_.end() && offset <= it->second.size())
      std::memcpy(it->second.data() + offset, data, std::min<size_t>(bytes, it->second.size() - offset));
    in_->UpdateBuffer(b, offset, bytes, data);
  }
  // If this buffer is still bound for vertices, later draws find no shadow and are recorded
  // without vertex bytes.
  void DestroyBuffer(BufferH b) override { shadow_.erase(b.id); in_->DestroyBuffer(b); }

  ProgramH CreateProgram(const ProgramDesc& d, std::string* log) override { return in_->CreateProgram(d, log); }
  void DestroyProgram(ProgramH p) override { in_->DestroyProgram(p); }
  LayoutH CreateInputLayout(const InputElement* e, int n) override { return in_->CreateInputLayout(e, n); }
  void DestroyInputLayout(LayoutH l) override { in_->DestroyInputLayout(l); }
  // State objects are counted as they are made (a renderer should make each kind once).
  template <class H>
  H Made(H h) {
    // A running total: failed creations count as well, and destroying a state does not lower it.
    ++log_.statesMade;
    return h;
  }
  BlendH CreateBlendState(const BlendDesc& d) override { return Made(in_->CreateBlendState(d)); }
  DepthStencilH CreateDepthStencilState(const DepthStencilDesc& d) override {
    return Made(in_->CreateDepthStencilState(d));
  }
  RasterH CreateRasterState(const RasterDesc& d) override { return Made(in_->CreateRasterState(d)); }
  SamplerH CreateSampler(const SamplerDesc& d) override { return Made(in_->CreateSampler(d)); }
  void DestroyBlendState(BlendH h) override { in_->DestroyBlendState(h); }
  void DestroyDepthStencilState(DepthStencilH h) override { in_->DestroyDepthStencilState(h); }
  void DestroyRasterState(RasterH h) override { in_->DestroyRasterState(h); }
  void DestroySampler(SamplerH h) override { in_->DestroySampler(h); }

  void SetRenderTargets(const TextureH* c, int n, TextureH d) override { in_->SetRenderTargets(c, n, d); }
  void NextDrawCoversTarget() override { in_->NextDrawCoversTarget(); }
  void SetViewport(const Viewport& v) override { in_->SetViewport(v); }
  void SetScissor(int l, int t, int r, int b) override { in_->SetScissor(l, t, r, b); }
  void SetBlendState(BlendH h, const float* f) override { in_->SetBlendState(h, f); }
  void SetDepthStencilState(DepthStencilH h, int ref) override { in_->SetDepthStencilState(h, ref); }
  void SetRasterState(RasterH h) override { in_->SetRasterState(h); }
  void SetSamplers(int first, int n, const SamplerH* s) override { in_->SetSamplers(first, n, s); }
  void SetTexture(int slot, TextureH t) override {
    // Draw records carry one texture, the one in slot 0; other slots are only forwarded.
    if (slot == 0) texture0_ = t;
    in_->SetTexture(slot, t);
  }
  void SetConstantBuffer(Stage s, int slot, BufferH b) override { in_->SetConstantBuffer(s, slot, b); }
  void SetProgram(ProgramH p) override { program_ = p; in_->SetProgram(p); }
  void SetInputLayout(LayoutH l) override { layout_ = l; in_->SetInputLayout(l); }
  void SetVertexBuffer(BufferH b, uint32_t stride, uint32_t offset) override {
    vb_ = b; stride_ = stride; offset_ = offset;
    in_->SetVertexBuffer(b, stride, offset);
  }
  // A draw's record with what is bound now; the vertices are the caller's to add.
  CapturedDraw Bound(Topology t, uint32_t count) {
    CapturedDraw d;
    d.topology = t;
    // This is the count asked for, and it stays so even when the vertex bytes cannot be read.
    d.vertexCount = count;
    d.texture = texture0_;
    TextureDesc td;
    // Without a texture the device can describe, the format keeps its default.
    if (texture0_ && in_->GetTextureDesc(texture0_, &td)) d.textureFormat = td.format;
    d.layout = layout_;
    d.stride = stride_;
    d.program = program_;
    return d;
  }
  void Draw(Topology t, uint32_t count, uint32_t first) override {
    CapturedDraw d = Bound(t, count);
    auto it = shadow_.find(vb_.id);
    if (it != shadow_.end()) {
      // With offset 32, first 3 and stride 20, reading begins at byte 92; 6 vertices take 120
      // bytes, so the buffer needs at least 212.
      size_t begin = size_t(offset_) + size_t(first) * stride_;
      size_t bytes = size_t(count) * stride_;
      // A range past the end leaves the vertices empty, but the draw is still logged and
      // forwarded.
      if (begin <= it->second.size() && bytes <= it->second.size() - begin)
        d.vertices.assign(it->second.begin() + begin, it->second.begin() + begin + bytes);
    }
    log_.draws.push_back(std::move(d));
    in_->Draw(t, count, first);
  }
  // Recorded as the plain draw of the vertices the indices pick, in index order.
  void DrawIndexed(Topology t, BufferH indices, uint32_t count, uint32_t firstIndex, uint32_t baseVertex) override {
    CapturedDraw d = Bound(t, count);
    auto vb = shadow_.find(vb_.id);
    auto ib = shadow_.find(indices.id);
    // Indices are 32-bit, hence the division by 4. The sum is made in 64 bits so that a large
    // firstIndex cannot wrap past the check.
    if (vb != shadow_.end() && ib != shadow_.end() && uint64_t(firstIndex) + count <= ib->second.size() / 4) {
      d.vertices.reserve(size_t(count) * stride_);
      for (uint32_t k = 0; k < count; ++k) {
        uint32_t index = 0;
        std::memcpy(&index, ib->second.data() + (size_t(firstIndex) + k) * 4, 4);
        // The base vertex is added to the index before scaling: base 10, index 2 and stride 20
        // give byte 240 past the offset.
        const size_t begin = size_t(offset_) + (size_t(baseVertex) + index) * stride_;
        if (begin > vb->second.size() || stride_ > vb->second.size() - begin) {
          // One index out of range drops the vertices gathered so far, so a record never holds a
          // partial list.
          d.vertices.clear();
          break;
        }
        d.vertices.insert(d.vertices.end(), vb->second.begin() + begin, vb->second.begin() + begin + stride_);
      }
    }
    log_.draws.push_back(std::move(d));
    in_->DrawIndexed(t, indices, count, firstIndex, baseVertex);
  }
  void ClearColour(int target, const float rgba[4]) override {
    CapturedClear c;
    c.colour = true;
    // The parameter is really a pointer, so the size is taken from the field.
    std::memcpy(c.rgba, rgba, sizeof c.rgba);
    log_.clears.push_back(c);
    in_->ClearColour(target, rgba);
  }
  void ClearDepthStencil(float depth, int stencil) override {
    // Both kinds of clear share one list, in call order; the colour and depth flags tell them
    // apart.
    CapturedClear c;
    c.depth = true;
    c.depthValue = depth;
    c.stencil = stencil;
    log_.clears.push_back(c);
    in_->ClearDepthStencil(depth, stencil);
  }
  void CopyTextureRegion(TextureH dst, int dx, int dy, TextureH src, int sx, int sy, int w, int h) override {
    in_->CopyTextureRegion(dst, dx, dy, src, sx, sy, w, h);
  }
  bool ReadPixels(TextureH src, int x, int y, int w, int h, void* out, int pitch) override {
    return in_->ReadPixels(src, x, y, w, h, out, pitch);
  }
  void Flush() override { in_->Flush(); }
  bool ReleaseCurrent() override { return in_->ReleaseCurrent(); }
  bool AcquireCurrent() override { return in_->AcquireCurrent(); }

private:
  std::unique_ptr<Device> in_;
  CaptureLog log_;
  // Keyed by buffer handle id, one entry for each live buffer made through this device.
  std::unordered_map<uint32_t, std::vector<uint8_t>> shadow_;
  TextureH texture0_;
  ProgramH program_;
  LayoutH layout_;
  BufferH vb_;
  uint32_t stride_ = 0, offset_ = 0;
};

}  // namespace

std::unique_ptr<Device> WrapWithCapture(std::unique_ptr<Device> inner) {
  // A null device is handed back as it is, so the class can use its inner device unchecked.
  if (!inner) return inner;
  return std::make_unique<CaptureDevice>(std::move(inner));
}

}  // namespace gpu
