// JPEG decoding through libjpeg(-turbo), from a block in memory.
#include <cstdio>  // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "core/console.h"
#include "gfx/bitmap.h"
#include "gfx/image.h"

namespace {

// The library's standard error manager ends the process on a fatal error; ours jumps
// back to the decode, which then fails that one image.
struct JpegError {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  DebugConsole->Output("JPEG_Decode :: %s\n", text);
  longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

void JpegOutputMessage(j_common_ptr) {}

// Memory source: the whole block is the buffer from the start.
void SourceInit(j_decompress_ptr) {}
void SourceTerm(j_decompress_ptr) {}

// Asked for more data past the end of the block: the image is truncated, and with
// nothing more to come the decode ends as a failure rather than inventing the rest.
boolean SourceFill(j_decompress_ptr cinfo) {
  ERREXIT(cinfo, JERR_INPUT_EOF);
  return FALSE;
}

void SourceSkip(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  size_t skip = size_t(n) < src->bytes_in_buffer ? size_t(n) : src->bytes_in_buffer;
  src->next_input_byte += skip;
  src->bytes_in_buffer -= skip;
}

}  // namespace

uint8_t* JPEG_Decode(const void* block, size_t size, int* w, int* h) {
  *w = *h = -1;
  if (!block || size == 0) return nullptr;
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_source_mgr src;
  uint8_t* volatile pixels = nullptr;
  uint8_t* volatile row = nullptr;

  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = JpegErrorExit;
  err.pub.output_message = JpegOutputMessage;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    std::free(pixels);
    std::free(row);
    *w = *h = -1;
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  std::memset(&src, 0, sizeof(src));
  src.init_source = SourceInit;
  src.fill_input_buffer = SourceFill;
  src.skip_input_data = SourceSkip;
  src.resync_to_restart = jpeg_resync_to_restart;
  src.term_source = SourceTerm;
  src.next_input_byte = static_cast<const JOCTET*>(block);
  src.bytes_in_buffer = size;
  cinfo.src = &src;

  // Our source never suspends, so the header is read in one go; a tables-only stream
  // has no image.
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > unsigned(kMaxBitmapSide) ||
      cinfo.image_height > unsigned(kMaxBitmapSide)) {
    DebugConsole->Output("JPEG_Decode :: image size %ux%u refused\n", cinfo.image_width, cinfo.image_height);
    jpeg_destroy_decompress(&cinfo);
    return nullptr;
  }
  jpeg_start_decompress(&cinfo);
  int width = int(cinfo.output_width), height = int(cinfo.output_height);
  int comps = cinfo.output_components;
  if (comps != 1 && comps != 3 && comps != 4) ERREXIT(&cinfo, JERR_BAD_J_COLORSPACE);
  pixels = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(height) * 4));
  row = static_cast<uint8_t*>(std::malloc(size_t(width) * size_t(comps)));
  if (!pixels || !row) ERREXIT1(&cinfo, JERR_OUT_OF_MEMORY, 0);

  while (cinfo.output_scanline < cinfo.output_height) {
    size_t y = cinfo.output_scanline;
    JSAMPROW rows[1] = {row};
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) ERREXIT(&cinfo, JERR_INPUT_EOF);
    uint8_t* out = pixels + y * size_t(width) * 4;
    for (int x = 0; x < width; ++x, out += 4) {
      const uint8_t* p = row + size_t(x) * comps;
      if (comps == 1) {
        out[0] = out[1] = out[2] = p[0];
        out[3] = 0xFF;
      } else if (comps == 3) {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out[3] = 0xFF;
      } else {
        std::memcpy(out, p, 4);
      }
    }
  }
  // Every row is in: destroying (rather than finishing) accepts a stream whose end
  // marker is missing after complete image data.
  jpeg_destroy_decompress(&cinfo);
  std::free(row);
  *w = width;
  *h = height;
  return pixels;
}
