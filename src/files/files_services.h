// The files layer's service table (see core/service_table.h): what its builtins need from the
// layers above it. The shell fills its rows at start-up (Shell_InstallServices), the
// graphics back end its surface rows when its device starts (Gfx_InstallServices), the
// drawing builtins their vertex-buffer row (Draw_InstallServices);
// without them every row gives the answer noted beside it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class VXObjectBase;
struct json_object;

// What the buffer builtins read of a vertex buffer.
struct FilesVertexBuffer {
  const uint8_t* data = nullptr;  // its bytes (null once frozen)
  int32_t vertexCount = 0;        // finished vertices that lie wholly in its bytes
  int32_t vertexSize = 0;         // bytes per vertex of its format; 0 when that format is gone
  bool frozen = false;            // its vertices live on the device only
  bool finished = false;          // it has a format (a vertex_end or a creation from a buffer)
};

struct FilesServices {
  // The game's argument list (`parameter_count`, `parameter_string`); empty.
  const std::vector<std::string>& (*commandLineArguments)();
  // Drains the main thread's window messages while a started program is waited for;
  // nothing.
  void (*messagePump)();
  // ---- surfaces (graphics back end) ----
  // The surface's size; false when there is no such surface.
  bool (*surfaceSize)(int32_t surface, int32_t* width, int32_t* height);
  // Its width x height pixels, 4 bytes each (red first), rows top-down, into `out`; false
  // when they cannot be read.
  bool (*surfaceRead)(int32_t surface, uint8_t* out);
  // Replaces its pixels with width x height pixels of 4 bytes; false when it cannot.
  bool (*surfaceWrite)(int32_t surface, const uint8_t* pixels);
  // ---- vertex buffers (drawing builtins) ----
  // Vertex buffer `index`; false when there is none.
  bool (*vertexBuffer)(int32_t index, FilesVertexBuffer* out);
  // ---- structs (script-object runtime) ----
  // A struct as a JSON object: its enumerable own members, each through RValue_ToJSON;
  // null (JSON null).
  json_object* (*structToJSON)(VXObjectBase* object);
};
const FilesServices& FilesServices_Default();
const FilesServices& Files_GetServices();
void Files_SetServices(const FilesServices& services);
