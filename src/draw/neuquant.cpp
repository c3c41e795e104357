/*
 * Reduces an image to a palette of kNetSize colours by training a one-dimensional self-organising
 * network on sampled pixels, then finds the closest palette entry for a given colour. Init copies
 * the pixels and seeds the network; Process trains it, rounds it to integers and sorts it by
 * green. InxSearch and Colour read that sorted table, so they need Process first, and their
 * indices count sorted positions. Colours are held in blue, green, red order throughout the
 * network and the table.
 */
#include "draw/neuquant.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/error.h"

namespace {

constexpr int kReserved = 3;         // black, white, the background (first sample)
constexpr int kCycles = 100;         // learning cycles over the sampled pixels
// An alpha of 1024 is a full step: the entry lands right on the colour.
constexpr int kInitAlpha = 1024;     // alpha bias shift 10
constexpr int kInitRadius = 32 << 6; // radius bias shift 6
constexpr double kGamma = 1024.0;
// Times kGamma this is exactly 1, the amount of bias a win costs in Contest.
constexpr double kBeta = 1.0 / 1024.0;
constexpr double kBetaGamma = kBeta * kGamma;
constexpr int kPrimes[] = {499, 491, 487, 503};

// Drops the 6 fraction bits. A radius of 1 becomes 0, since the bounds in AlterNeighbours are
// exclusive and would leave no neighbour: 128 gives 2, 127 gives 0.
int RadiusOf(int radius) {
  const int rad = radius >> 6;
  return rad <= 1 ? 0 : rad;
}

}  // namespace

NeuQuant::NeuQuant(int sampleFactor) : sampleFactor_(sampleFactor) {
  if (sampleFactor < 1 || sampleFactor > 30) {
    Error_Fatal("Sample must be 1..30");
    sampleFactor_ = 10;
  }
}

bool NeuQuant::Init(const uint8_t* pixels, int width, int height) {
  // Widened before multiplying so that large dimensions cannot overflow an int. Two negative sizes
  // would give a positive product, hence the separate tests on each.
  const int64_t n = int64_t(width) * height;
  if (width <= 0 || height <= 0 || n < kMinPixels) {
    Error_Fatal("Gif too small");
    return false;
  }
  pixels_.resize(size_t(n));
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t* p = pixels + i * 4;
    // Input is four bytes a pixel with red first; the fourth byte is dropped.
    pixels_[size_t(i)] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
  }
  SetUpNetwork();
  return true;
}

// Entry 0 is black, entry 1 white, and entry 2 waits for the first sample. The others start as a
// grey ramp from 0 to just under 255.
void NeuQuant::SetUpNetwork() {
  for (int i = 0; i < kNetSize; ++i) {
    double v = 0.0;
    if (i == 1) v = 255.0;
    if (i >= kReserved) v = (i - kReserved) * 255.0 / (kNetSize - kReserved);
    network_[i][0] = network_[i][1] = network_[i][2] = v;
    freq_[i] = 1.0 / kNetSize;
    bias_[i] = 0.0;
  }
}

// The order is fixed: BuildIndex sorts the integers that UnbiasNetwork rounds from the trained
// values.
void NeuQuant::Process() {
  if (pixels_.empty()) return;
  Learn();
  UnbiasNetwork();
  BuildIndex();
}

// Finds the entry the colour trains: the least distance less bias among the learning
// entries, while every entry's frequency decays and its bias grows; the plainly nearest
// entry is then credited.
int NeuQuant::Contest(double b, double g, double r) {
  double bestD = 1e300, bestBiasD = 1e300;
  int bestPos = kReserved, bestBiasPos = kReserved;
  for (int i = kReserved; i < kNetSize; ++i) {
    const double d = std::fabs(b - network_[i][0]) + std::fabs(g - network_[i][1]) + std::fabs(r - network_[i][2]);
    if (d < bestD) {
      bestD = d;
      bestPos = i;
    }
    // Uses the bias from earlier contests; this round's update follows below. An entry that seldom
    // wins gains bias until it can beat nearer ones, which spreads the palette over the image.
    const double biasD = d - bias_[i];
    if (biasD < bestBiasD) {
      bestBiasD = biasD;
      bestBiasPos = i;
    }
    freq_[i] -= kBeta * freq_[i];
    bias_[i] += kBetaGamma * freq_[i];
  }
  // The credit goes to the nearest entry, which need not be the one returned for training.
  freq_[bestPos] += kBeta;
  bias_[bestPos] -= kBetaGamma;
  return bestBiasPos;
}

void NeuQuant::AlterSingle(double alpha, int i, double b, double g, double r) {
  // At alpha 512 the share is one half: a channel at 100 with a target of 200 moves to 150.
  const double a = alpha / kInitAlpha;
  network_[i][0] -= a * (network_[i][0] - b);
  network_[i][1] -= a * (network_[i][1] - g);
  network_[i][2] -= a * (network_[i][2] - r);
}

// The entries strictly between max(i - rad, 2) and min(i + rad, 256) move toward the
// colour, the nearest by the winner's own share, falling off with the square distance.
void NeuQuant::AlterNeighbours(double alpha, int rad, int i, double b, double g, double r) {
  // Both bounds are exclusive, so the walk never reaches the reserved entries.
  const int lo = std::max(i - rad, kReserved - 1);
  const int hi = std::min(i + rad, kNetSize);
  const double radSq = double(rad) * rad;
  int j = i + 1, k = i - 1, m = 0;
  while (j < hi || k > lo) {
    // m is 0 for the nearest pair. At radius 32 the third pair (m = 2) moves by 1020/1024 of the
    // winner's share. The caller skips radius 0, which would divide by zero here.
    const double a = (alpha / kInitAlpha) * (radSq - double(m) * m) / radSq;
    ++m;
    if (j < hi) {
      network_[j][0] -= a * (network_[j][0] - b);
      network_[j][1] -= a * (network_[j][1] - g);
      network_[j][2] -= a * (network_[j][2] - r);
      ++j;
    }
    if (k > lo) {
      network_[k][0] -= a * (network_[k][0] - b);
      network_[k][1] -= a * (network_[k][1] - g);
      network_[k][2] -= a * (network_[k][2] - r);
      --k;
    }
  }
}

void NeuQuant::Learn() {
  const int64_t n = int64_t(pixels_.size());
  const int64_t sampled = n / sampleFactor_;
  // Frames of fewer than 100 samples get one schedule step per sample.
  const int64_t delta = std::max<int64_t>(1, sampled / kCycles);
  // A larger sample factor slows the decay: 30 at factor 1, 33 at factor 10, 39 at factor 30.
  const int alphaDec = 30 + (sampleFactor_ - 1) / 3;
  int alpha = kInitAlpha;
  int radius = kInitRadius;
  int rad = RadiusOf(radius);
  int64_t step = kPrimes[3];
  // A prime that does not divide the pixel count shares no factor with it, so the walk meets each
  // pixel once before repeating. For 249500 pixels, 499 divides evenly and 491 is taken.
  for (int p : kPrimes)
    if (n % p != 0) {
      step = p;
      break;
    }
  int64_t pos = 0;
  for (int64_t i = 0; i < sampled;) {
    const uint32_t px = pixels_[size_t(pos)];
    const double b = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, r = px & 0xFF;
    if (i == 0) {
      // The first sample is pixel 0. Its colour becomes entry 2 and then matches the reserved test
      // below, so it trains nothing.
      network_[2][0] = b;
      network_[2][1] = g;
      network_[2][2] = r;
    }
    // Exact comparison works because the reserved entries hold whole numbers. Pixels of those
    // colours leave the trainable entries to the other colours.
    bool reserved = false;
    for (int e = 0; e < kReserved && !reserved; ++e)
      reserved = network_[e][0] == b && network_[e][1] == g && network_[e][2] == r;
    if (!reserved) {
      const int j = Contest(b, g, r);
      AlterSingle(alpha, j, b, g, r);
      if (rad > 0) AlterNeighbours(alpha, rad, j, b, g, r);
    }
    pos = (pos + step) % n;
    ++i;
    // Skipped samples count too, so the schedule keeps its pace. At factor 10 the first step takes
    // alpha from 1024 to 993 and radius from 2048 to 1980, which is 30 entries. Integer division
    // stops alpha shrinking once it is below alphaDec.
    if (i % delta == 0) {
      alpha -= alpha / alphaDec;
      radius -= radius / 30;
      rad = RadiusOf(radius);
    }
  }
}

void NeuQuant::UnbiasNetwork() {
  for (int i = 0; i < kNetSize; ++i) {
    for (int c = 0; c < 3; ++c) net_[i][c] = std::clamp(int(network_[i][c] + 0.5), 0, 255);
    // Keeps the entry's network position through the sort, which swaps all four values.
    net_[i][3] = i;
  }
}

// Sorts the entries by green (selection sort, the first least wins) and indexes each green
// value's start as the midpoint between runs.
void NeuQuant::BuildIndex() {
  int previous = 0, start = 0;
  for (int i = 0; i < kNetSize; ++i) {
    int smallPos = i, smallVal = net_[i][1];
    for (int j = i + 1; j < kNetSize; ++j)
      if (net_[j][1] < smallVal) {
        smallPos = j;
        smallVal = net_[j][1];
      }
    if (smallPos != i)
      for (int c = 0; c < 4; ++c) std::swap(net_[i][c], net_[smallPos][c]);
    if (smallVal != previous) {
      // If entries 0 to 4 have green 0 and entry 5 has green 7, then index 0 gets 2 and indices 1
      // to 6 get 5.
      netIndex_[previous] = (start + i) >> 1;
      for (int j = previous + 1; j < smallVal; ++j) netIndex_[j] = i;
      previous = smallVal;
      start = i;
    }
  }
  const int maxPos = kNetSize - 1;
  netIndex_[previous] = (start + maxPos) >> 1;
  // Greens above the greatest in the table start at the last entry.
  for (int j = previous + 1; j < 256; ++j) netIndex_[j] = maxPos;
}

// Walks outwards from the indexed position in both directions. The table is sorted by green, so a
// side ends once its green difference alone reaches the best distance.
int NeuQuant::InxSearch(int b, int g, int r) const {
  // Above 765, the greatest distance between two byte colours, so the first entry looked at is
  // accepted.
  int bestD = 1000, best = -1;
  int i = netIndex_[std::clamp(g, 0, 255)];
  int j = i - 1;
  auto consider = [&](int at, int dist) {
    // Beyond the greatest green the starting entry lies below g and the difference is negative,
    // hence the absolute value.
    dist = std::abs(dist) + std::abs(net_[at][0] - b);
    if (dist >= bestD) return;
    dist += std::abs(net_[at][2] - r);
    if (dist < bestD) {
      bestD = dist;
      best = at;
    }
  };
  while (i < kNetSize || j >= 0) {
    if (i < kNetSize) {
      const int dist = net_[i][1] - g;
      if (dist >= bestD) {
        i = kNetSize;
      } else {
        consider(i, dist);
        ++i;
      }
    }
    if (j >= 0) {
      const int dist = g - net_[j][1];
      if (dist >= bestD) {
        j = -1;
      } else {
        consider(j, dist);
        --j;
      }
    }
  }
  return best < 0 ? 0 : best;
}

// i is a position in the sorted table, as InxSearch returns it, and is not range-checked. The
// channels were clamped to 0..255, so the casts lose nothing.
void NeuQuant::Colour(int i, uint8_t* r, uint8_t* g, uint8_t* b) const {
  *b = uint8_t(net_[i][0]);
  *g = uint8_t(net_[i][1]);
  *r = uint8_t(net_[i][2]);
}
