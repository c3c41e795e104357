// The builtins of the layer family (registered by InitLayerFunctions, scene/layer.h) that
// other files of the family or the game's native code call directly.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;
class CRoom;
struct CLayer;

// A layer argument: a string names the layer, any other value is its id.
CLayer* Layer_FromArgument(CRoom* room, RValue* args, int index);

#define LAYER_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
LAYER_BUILTIN(F_LayerBackgroundGetId);
LAYER_BUILTIN(F_LayerBackgroundExists);
LAYER_BUILTIN(F_LayerBackgroundCreate);
LAYER_BUILTIN(F_LayerBackgroundDestroy);
LAYER_BUILTIN(F_LayerBackgroundVisible);
LAYER_BUILTIN(F_LayerBackgroundHTiled);
LAYER_BUILTIN(F_LayerBackgroundVTiled);
LAYER_BUILTIN(F_LayerBackgroundXScale);
LAYER_BUILTIN(F_LayerBackgroundYScale);
LAYER_BUILTIN(F_LayerBackgroundStretch);
LAYER_BUILTIN(F_LayerBackgroundBlend);
LAYER_BUILTIN(F_LayerBackgroundAlpha);
LAYER_BUILTIN(F_LayerBackgroundIndex);
LAYER_BUILTIN(F_LayerBackgroundSpeed);
LAYER_BUILTIN(F_LayerBackgroundSprite);
LAYER_BUILTIN(F_LayerBackgroundGetVisible);
LAYER_BUILTIN(F_LayerBackgroundGetSprite);
LAYER_BUILTIN(F_LayerBackgroundGetHTiled);
LAYER_BUILTIN(F_LayerBackgroundGetVTiled);
LAYER_BUILTIN(F_LayerBackgroundGetXScale);
LAYER_BUILTIN(F_LayerBackgroundGetYScale);
LAYER_BUILTIN(F_LayerBackgroundGetStretch);
LAYER_BUILTIN(F_LayerBackgroundGetBlend);
LAYER_BUILTIN(F_LayerBackgroundGetAlpha);
LAYER_BUILTIN(F_LayerBackgroundGetIndex);
LAYER_BUILTIN(F_LayerBackgroundGetSpeed);
#undef LAYER_BUILTIN
