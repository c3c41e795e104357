#include "platform/mp3_decoder.h"

#include <mpg123.h>

#include <mutex>

namespace platform {

namespace {

bool StartLibrary() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = mpg123_init() == MPG123_OK; });
  return ok;
}

}  // namespace

bool Mp3_Decode(const void* bytes, size_t size, DecodedAudio* out) {
  out->samples.clear();
  out->channels = 0;
  out->rate = 0;
  if (!bytes || size == 0 || !StartLibrary()) return false;
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return false;
  // Every rate, mono or stereo, always as 16-bit integers.
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_format_none(mh);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  bool ok = mpg123_open_feed(mh) == MPG123_OK &&
            mpg123_feed(mh, static_cast<const unsigned char*>(bytes), size) == MPG123_OK;
  unsigned char chunk[16384];
  while (ok) {
    size_t got = 0;
    const int rc = mpg123_read(mh, chunk, sizeof chunk, &got);
    if (rc == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(mh, &rate, &channels, &encoding);
      // A stream that changes its format half way is kept in its first one.
      if (out->channels == 0) {
        out->rate = static_cast<int>(rate);
        out->channels = channels;
      } else if (out->channels != channels || out->rate != rate) {
        break;
      }
    }
    if (got > 0 && out->channels > 0) {
      const int16_t* s = reinterpret_cast<const int16_t*>(chunk);
      out->samples.insert(out->samples.end(), s, s + got / 2);
    }
    if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) continue;
    break;  // MPG123_NEED_MORE: every byte is decoded; anything else ends the stream
  }
  mpg123_delete(mh);
  if (out->channels <= 0 || out->rate <= 0) return false;
  out->samples.resize(out->samples.size() - out->samples.size() % out->channels);
  return out->frames() > 0;
}

}  // namespace platform
