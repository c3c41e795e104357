// The Vorbis encoder, built as a shared library of its own: libvorbis and libvorbisenc
// are linked into it statically with their symbols hidden, because their names
// (vorbis_info_init, vorbis_block_clear, ...) are also the names of the runner's fixed-point
// decoder, and one process that loads both shared libraries would bind each library's
// calls into the other. Only EncodeVorbis leaves this library.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>

#include "media/encode.h"

namespace gamemedia {

namespace {

void AppendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> EncodeVorbis(const std::vector<float>& interleaved, int channels, int rate, float quality,
                                  int serial) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
    vorbis_info_clear(&info);
    throw std::runtime_error("the Vorbis encoder refused its settings");
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);

  std::vector<uint8_t> out;
  ogg_page page;
  ogg_packet packet;
  {
    ogg_packet header, commentHeader, codebooks;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codebooks);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codebooks);
    // The headers end on a page of their own, as decoders expect.
    while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
  }

  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  constexpr size_t kChunk = 4096;
  size_t done = 0;
  bool ended = false;
  while (!ended) {
    const size_t n = std::min(kChunk, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c) buffer[c][i] = interleaved[(done + i) * channels + c];
      done += n;
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));  // 0 marks the end of the input
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          AppendPage(out, page);
          if (ogg_page_eos(&page)) ended = true;
        }
      }
    }
    if (n == 0 && !ended) {
      while (ogg_stream_flush(&stream, &page) != 0) AppendPage(out, page);
      ended = true;
    }
  }

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace gamemedia
