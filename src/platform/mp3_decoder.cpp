/*
 * Decodes MPEG audio by two routes that share a one-time start of libmpg123. One feeds a buffer
 * from memory to a short-lived handle and gathers the samples in a growing vector; the other keeps
 * a handle on an open file and fills the caller's buffer piece by piece. On each route the
 * handle's format table is emptied and refilled with 16-bit entries alone, so reads can treat the
 * output as int16_t. A stream must be opened before Read or Seek do anything, and its length is
 * fixed at that point.
 */
#include "platform/mp3_decoder.h"

#include <mpg123.h>

#include <cstdio>
#include <mutex>

namespace platform {

namespace {

// The first caller runs mpg123_init and others wait for it; the result is kept, so a failed start
// is not tried again.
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
  // Feeding only queues the input; the decoding happens in the mpg123_read loop below.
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
    // Checked before the return code, because the call that ends the stream may still deliver
    // samples.
    if (got > 0 && out->channels > 0) {
      const int16_t* s = reinterpret_cast<const int16_t*>(chunk);
      out->samples.insert(out->samples.end(), s, s + got / 2);
    }
    if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) continue;
    break;  // MPG123_NEED_MORE: every byte is decoded; anything else ends the stream
  }
  mpg123_delete(mh);
  if (out->channels <= 0 || out->rate <= 0) return false;
  // Drops a trailing partial frame: 1001 stereo samples become 1000, which is 500 frames.
  out->samples.resize(out->samples.size() - out->samples.size() % out->channels);
  return out->frames() > 0;
}

Mp3Stream::~Mp3Stream() {
  if (handle_) {
    mpg123_close(static_cast<mpg123_handle*>(handle_));
    mpg123_delete(static_cast<mpg123_handle*>(handle_));
  }
}

bool Mp3Stream::Open(const std::string& path) {
  if (handle_ || !StartLibrary()) return false;
  int err = MPG123_OK;
  mpg123_handle* mh = mpg123_new(nullptr, &err);
  if (!mh) return false;
  // Stored before the remaining steps, so the destructor frees it whichever one fails. A failed
  // Open therefore still uses up the object: the next call returns false.
  handle_ = mh;
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  mpg123_format_none(mh);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(mh, path.c_str()) != MPG123_OK) return false;
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels <= 0) return false;
  // From here on only this format: a later change of it ends the stream.
  mpg123_format_none(mh);
  mpg123_format(mh, rate, channels, MPG123_ENC_SIGNED_16);
  rate_ = static_cast<int>(rate);
  channels_ = channels;
  // The exact length: the file is read once through, nothing decoded is kept.
  if (mpg123_scan(mh) != MPG123_OK) return false;
  // Counted in frames, not single samples, and exact only because the scan came first.
  const off_t length = mpg123_length(mh);
  frames_ = length > 0 ? static_cast<int64_t>(length) : 0;
  return frames_ > 0 && mpg123_seek(mh, 0, SEEK_SET) >= 0;
}

int Mp3Stream::Read(int16_t* out, int frames) {
  if (!handle_ || !out || frames <= 0 || channels_ <= 0) return 0;
  mpg123_handle* mh = static_cast<mpg123_handle*>(handle_);
  const size_t frameBytes = sizeof(int16_t) * static_cast<size_t>(channels_);
  size_t filled = 0;
  const size_t want = frameBytes * static_cast<size_t>(frames);
  unsigned char* at = reinterpret_cast<unsigned char*>(out);
  while (filled < want) {
    size_t got = 0;
    const int rc = mpg123_read(mh, at + filled, want - filled, &got);
    filled += got;
    // A format notice before any sample is just the start of the stream, so reading goes on.
    if (rc == MPG123_OK || (rc == MPG123_NEW_FORMAT && filled == 0)) {
      // Success without data would otherwise loop forever.
      if (got == 0 && rc == MPG123_OK) break;
      continue;
    }
    break;  // the end, or a format change, or a damaged stream
  }
  // For stereo a frame is 4 bytes, so 4096 bytes filled give 1024 frames.
  return static_cast<int>(filled / frameBytes);
}

bool Mp3Stream::Seek(int64_t frame) {
  if (!handle_) return false;
  if (frame < 0) frame = 0;
  if (frame > frames_) frame = frames_;
  return mpg123_seek(static_cast<mpg123_handle*>(handle_), static_cast<off_t>(frame), SEEK_SET) >= 0;
}

}  // namespace platform
