// The NeuQuant neural-net colour quantiser (floating-point form) that reduces a recorded
// frame to 256 colours: entries 0 and 1 are reserved for black and white, entry 2 for the
// frame's first sampled colour, the rest learn from the pixels.
#pragma once
#include <cstdint>
#include <vector>

class NeuQuant {
public:
  static constexpr int kNetSize = 256;
  static constexpr int kMinPixels = 503;  // fewer cannot be sampled with the prime steps

  // A sample factor outside 1..30 is a fatal runtime error.
  explicit NeuQuant(int sampleFactor);
  // `pixels` are width x height x 4 bytes, red first. Fewer than kMinPixels pixels is a
  // fatal runtime error; false then.
  bool Init(const uint8_t* pixels, int width, int height);
  // Learns, then sorts the network and builds the index by green.
  void Process();
  // The sorted network's position nearest to the colour (the frame's colour-map index).
  int InxSearch(int b, int g, int r) const;
  // Entry i of the sorted network as red, green, blue.
  void Colour(int i, uint8_t* r, uint8_t* g, uint8_t* b) const;

private:
  void SetUpNetwork();
  void Learn();
  int Contest(double b, double g, double r);
  void AlterSingle(double alpha, int i, double b, double g, double r);
  void AlterNeighbours(double alpha, int rad, int i, double b, double g, double r);
  void UnbiasNetwork();
  void BuildIndex();

  int sampleFactor_;
  std::vector<uint32_t> pixels_;  // red in bits 0..7, green 8..15, blue 16..23
  double network_[kNetSize][3] = {};  // blue, green, red
  double freq_[kNetSize] = {};
  double bias_[kNetSize] = {};
  int net_[kNetSize][4] = {};  // after learning: blue, green, red, original index
  int netIndex_[256] = {};
};
