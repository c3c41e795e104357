// A small shared library for the DLL-call and extension tests: functions of real and text
// arguments with real and text results, as a game's native helper library would export
// them, an initialisation and a finalisation function that log to "sample_log.txt" in the
// current folder, and the callbacks a library may ask the runner for.
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void Log(const char* line) {
  if (FILE* f = std::fopen("sample_log.txt", "a")) {
    std::fprintf(f, "%s\n", line);
    std::fclose(f);
  }
}

void (*g_post)(int, int) = nullptr;
int (*g_createMap)(int, ...) = nullptr;
bool (*g_insertReal)(int, const char*, double) = nullptr;
bool (*g_insertText)(int, const char*, const char*) = nullptr;

}  // namespace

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

double sample_init() {
  Log("init");
  return 1.0;
}

double sample_final() {
  Log("final");
  return 1.0;
}

void sample_RegisterCallbacks(void* post, void* createMap, void* insertReal, void* insertText) {
  g_post = reinterpret_cast<void (*)(int, int)>(post);
  g_createMap = reinterpret_cast<int (*)(int, ...)>(createMap);
  g_insertReal = reinterpret_cast<bool (*)(int, const char*, double)>(insertReal);
  g_insertText = reinterpret_cast<bool (*)(int, const char*, const char*)>(insertText);
  Log("callbacks");
}

// Posts a map {"kind": "sample", "value": value, "twice": 2 * value} as async event `event`;
// the map's id, or -1 before the callbacks came.
double sample_post(double value, double event) {
  if (!g_post || !g_createMap || !g_insertReal || !g_insertText) return -1.0;
  const int map = g_createMap(1, "kind", 0.0, "sample");
  g_insertReal(map, "value", value);
  g_insertReal(map, "twice", 2 * value);
  g_insertText(map, "note", "from the library");
  g_post(map, int(event));
  return double(map);
}
}
