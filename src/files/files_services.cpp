/*
 * Holds the table of function pointers through which the file layer calls upward. It starts as a
 * copy of the defaults, whose rows call Service_Unsupported and then return an empty result.
 * Installing a table changes what every later Files_GetServices call sees.
 */
#include "files/files_services.h"

#include "core/service_table.h"

namespace {

const std::vector<std::string> kNoArguments;

constexpr FilesServices kDefault = {
    .commandLineArguments =
        []() -> const std::vector<std::string>& {
          Service_Unsupported("command line");
          return kNoArguments;
        },
    .messagePump = [] { Service_Unsupported("message pump"); },
    .surfaceSize =
        [](int32_t, int32_t*, int32_t*) {
          // Width and height stay unwritten here, so callers must test the result first.
          Service_Unsupported("surfaces");
          return false;
        },
    .surfaceRead =
        [](int32_t, uint8_t*) {
          Service_Unsupported("surfaces");
          return false;
        },
    .surfaceWrite =
        [](int32_t, const uint8_t*) {
          Service_Unsupported("surfaces");
          return false;
        },
    .vertexBuffer =
        [](int32_t, FilesVertexBuffer*) {
          Service_Unsupported("vertex formats and buffers");
          return false;
        },
    .structToJSON =
        [](VXObjectBase*) -> json_object* {
          Service_Unsupported("script objects");
          return nullptr;
        },
};

// The contract the file layer calls through: kDefault until the owners fill it at start-up.
FilesServices g_live = kDefault;

}  // namespace

const FilesServices& FilesServices_Default() { return kDefault; }
const FilesServices& Files_GetServices() { return g_live; }
// Replaces every row at once; to change only some, start from a copy of Files_GetServices().
void Files_SetServices(const FilesServices& services) { g_live = services; }
