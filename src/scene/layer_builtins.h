// The builtins of the layer family (registered by InitLayerFunctions, scene/layer.h) that
// other files of the family or the game's native code call directly.
#pragma once
#include <cstdint>

#include "core/builtins.h"

struct RValue;
class CInstance;
class CRoom;
struct CLayer;

// The argument count check of the layer family: false, after the error "<builtin>() -
// wrong number of arguments" (not fatal), when argc is not `want`.
bool Layer_CountIs(int argc, int want, const char* builtin);

// A layer argument: a string names the layer, any other value is its id.
CLayer* Layer_FromArgument(CRoom* room, RValue* args, int index);

BUILTIN(F_LayerBackgroundGetId);
BUILTIN(F_LayerBackgroundExists);
BUILTIN(F_LayerBackgroundCreate);
BUILTIN(F_LayerBackgroundDestroy);
BUILTIN(F_LayerBackgroundVisible);
BUILTIN(F_LayerBackgroundHTiled);
BUILTIN(F_LayerBackgroundVTiled);
BUILTIN(F_LayerBackgroundXScale);
BUILTIN(F_LayerBackgroundYScale);
BUILTIN(F_LayerBackgroundStretch);
BUILTIN(F_LayerBackgroundBlend);
BUILTIN(F_LayerBackgroundAlpha);
BUILTIN(F_LayerBackgroundIndex);
BUILTIN(F_LayerBackgroundSpeed);
BUILTIN(F_LayerBackgroundSprite);
BUILTIN(F_LayerBackgroundGetVisible);
BUILTIN(F_LayerBackgroundGetSprite);
BUILTIN(F_LayerBackgroundGetHTiled);
BUILTIN(F_LayerBackgroundGetVTiled);
BUILTIN(F_LayerBackgroundGetXScale);
BUILTIN(F_LayerBackgroundGetYScale);
BUILTIN(F_LayerBackgroundGetStretch);
BUILTIN(F_LayerBackgroundGetBlend);
BUILTIN(F_LayerBackgroundGetAlpha);
BUILTIN(F_LayerBackgroundGetIndex);
BUILTIN(F_LayerBackgroundGetSpeed);
