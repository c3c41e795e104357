// A small shared library for the DLL-call tests: functions of real and text arguments
// with real and text results, as a game's native helper library would export them.
#include <cstring>
#include <string>

extern "C" {

double sample_add3(double a, double b, double c) { return a + b + c; }

const char* sample_greet(const char* name) {
  static thread_local std::string text;
  text = std::string("hello ") + (name ? name : "(null)");
  return text.c_str();
}

// Text and reals interleaved: "<a>#<n>#<b>".
const char* sample_join(const char* a, double n, const char* b) {
  static thread_local std::string text;
  text = std::string(a ? a : "") + "#" + std::to_string(static_cast<int>(n)) + "#" + (b ? b : "");
  return text.c_str();
}

double sample_length_times(const char* text, double times) { return double(std::strlen(text ? text : "")) * times; }

double sample_weighted8(double a, double b, double c, double d, double e, double f, double g, double h) {
  return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h;
}

double sample_count16(double a, double b, double c, double d, double e, double f, double g, double h, double i,
                      double j, double k, double l, double m, double n, double o, double p) {
  return a + b + c + d + e + f + g + h + i + j + k + l + m + n + o + p * 1000;
}

double sample_constant() { return 42.0; }
}
