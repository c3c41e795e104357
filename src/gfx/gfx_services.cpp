/*
 * Keeps the table of function pointers through which the graphics back end reaches the layers
 * above it. A constant default table fills every row; most of its rows report the unsupported
 * service by name and then give a neutral answer, so a caller can carry on. The live table starts
 * as a copy of the defaults and is replaced as a whole by Gfx_SetServices, which lets layers
 * install their rows one after another.
 */
#include "gfx/gfx_services.h"

#include "core/service_table.h"

namespace {

constexpr const char* kLoop = "run loop";
constexpr const char* kWindow = "main window";
constexpr const char* kCameras = "cameras";
constexpr const char* kLights = "lights";
constexpr const char* kSkeletons = "skeleton sprites";

// Lambdas without captures convert to the plain function pointers of the rows. The designated
// initialisers must follow the order in which GfxServices declares its members.
constexpr GfxServices kDefault = {
    .pumpMessages = [] { Service_Unsupported(kLoop); },
    .waitMicroseconds = [](int64_t) { Service_Unsupported(kLoop); },
    .windowedStyle =
        [] {
          Service_Unsupported(kWindow);
          return uint32_t(0);
        },
    .displayResetDue =
        [] {
          Service_Unsupported(kWindow);
          return false;
        },
    .cameraViewRect =
        [](float, float, float, float, float) {
          Service_Unsupported(kCameras);
          return false;
        },
    .cameraSave =
        [](GfxCameraView*) {
          Service_Unsupported(kCameras);
          return false;
        },
    .cameraRestore =
        [](const GfxCameraView&) {
          Service_Unsupported(kCameras);
          return false;
        },
    .perspectiveCameraActive =
        [] {
          Service_Unsupported(kCameras);
          return false;
        },
    .guiViewRestore =
        [] {
          Service_Unsupported(kCameras);
          return false;
        },
    // Quiet: the device reports the fall-back to sleep timing itself.
    .waitForVBlank = [] { return false; },
    // Quiet: the device start installs the overlay's own (DebugOverlay_InstallServices),
    // and without a device no frame opens.
    .overlayFrameStart = [] {},
    .overlayFrameEnd = [] {},
    .overlayClick =
        [](int*, int*) {
          Service_Unsupported("input");
          return false;
        },
    .overlayMarker =
        [] {
          Service_Unsupported("objects");
          return false;
        },
    .lightingState =
        []() -> const GRLightingState* {
          // The return type is spelled out because a bare nullptr would give the lambda another
          // type, which does not convert to the row's pointer.
          Service_Unsupported(kLights);
          return nullptr;
        },
    .lightingSource =
        []() -> const GRLightingSource* {
          Service_Unsupported(kLights);
          return nullptr;
        },
    .vertexFormat =
        [](int, GRVertexFormatInfo*) {
          Service_Unsupported("vertex formats and buffers");
          return false;
        },
    .skeletonPageCount =
        [](int) {
          Service_Unsupported(kSkeletons);
          return 0;
        },
    .skeletonPageTexture =
        [](int, int) {
          Service_Unsupported(kSkeletons);
          return -1;
        },
};

GfxServices g_live = kDefault;

}  // namespace

const GfxServices& GfxServices_Default() { return kDefault; }
const GfxServices& Gfx_GetServices() { return g_live; }
// Overwrites every row. To install a few, copy Gfx_GetServices(), change those and pass the copy
// back, or rows set earlier are lost. References from Gfx_GetServices see the new rows.
void Gfx_SetServices(const GfxServices& services) { g_live = services; }
