// The background rows of the resource family: queries; new backgrounds from a colour, a
// gradient, the screen, a surface or an image file; replacing, copying, deleting; their
// alpha from another background; saving them as PNG files.
#include "visual/resource_builtins.h"

#include <memory>

#include "core/builtins.h"
#include "core/console.h"
#include "core/error.h"
#include "core/resource_builtins.h"
#include "gfx/bitmap.h"
#include "gfx/bitmap32.h"
#include "gfx/gr_frame.h"
#include "gfx/image.h"
#include "gfx/surface.h"
#include "visual/background.h"

namespace {

using resource::Flag;
using resource::FormArgs;
using resource::Real;

int32_t I(RValue* arg, int i) { return VXGI32(arg, i); }

// The numeric queries share this path: argument 0 picks the background and `field` reads one value
// from it. A missing slot answers -1, which keeps it apart from a flag that is simply off (0).
void Answer(RValue& result, RValue* arg, double (*field)(const CBackground&)) {
  const CBackground* b = Background_Get(I(arg, 0));
  Real(result, b ? field(*b) : -1.0);
}

BUILTIN(F_BackgroundExists) { resource::Yes(result, Background_Exists(I(arg, 0))); }
BUILTIN(F_BackgroundGetName) { resource::Text(result, Background_Name(I(arg, 0))); }
BUILTIN(F_BackgroundGetWidth) { Answer(result, arg, [](const CBackground& b) { return double(b.GetWidth()); }); }
BUILTIN(F_BackgroundGetHeight) { Answer(result, arg, [](const CBackground& b) { return double(b.GetHeight()); }); }
BUILTIN(F_BackgroundGetTransparent) {
  Answer(result, arg, [](const CBackground& b) { return b.GetTransparent() ? 1.0 : 0.0; });
}
BUILTIN(F_BackgroundGetSmooth) { Answer(result, arg, [](const CBackground& b) { return b.GetSmooth() ? 1.0 : 0.0; }); }
BUILTIN(F_BackgroundGetPreload) {
  Answer(result, arg, [](const CBackground& b) { return b.GetPreload() ? 1.0 : 0.0; });
}

// ---- creation ------------------------------------------------------------------------------------------
BUILTIN(F_BackgroundCreateColour) {
  // The registered form has three arguments. A fourth is the preload flag; without it the
  // background is preloaded.
  const bool preload = argc == 4 ? VXGB(arg, 3) : true;
  // The index becomes the result before the fill, so the caller gets the new slot's number
  // whatever CreateColour does with the sizes. The lookup below relies on the slot that was just
  // added.
  const int32_t index = Background_AddEmpty();
  Real(result, index);
  Background_Get(index)->CreateColour(I(arg, 0), I(arg, 1), VXGU32(arg, 2), preload);
}

BUILTIN(F_BackgroundCreateGradient) {
  const int32_t index = Background_AddEmpty();
  Real(result, index);
  // With five arguments the values are read straight from `arg` and preload is taken as true.
  // Every other count goes through FormArgs, set up for six, and preload comes from position 5.
  if (argc == 5) {
    Background_Get(index)->CreateGradient(I(arg, 0), I(arg, 1), VXGU32(arg, 2), VXGU32(arg, 3), I(arg, 4), true);
    return;
  }
  FormArgs a(argc, arg, 6);
  Background_Get(index)->CreateGradient(I(*a, 0), I(*a, 1), VXGU32(*a, 2), VXGU32(*a, 3), I(*a, 4), VXGB(*a, 5));
}

// A new background from a grabbed image; nothing grabbed leaves it empty.
int32_t BackgroundFromGrab(TBitmap* grabbed, bool removeBack, bool smooth, bool preload, bool keepAlpha) {
  // Takes ownership of the grab, so the bitmap is freed on return whether or not it was used;
  // CreateFromBitmap only borrows the pointer.
  const std::unique_ptr<TBitmap> image(grabbed);
  const int32_t index = Background_AddEmpty();
  // The slot is added before this test, so a null grab still yields a valid index, of a background
  // without an image.
  if (image) Background_Get(index)->CreateFromBitmap(image.get(), removeBack, smooth, preload, keepAlpha);
  return index;
}

BUILTIN(F_BackgroundCreateFromScreen) {
  // Six arguments are the four grab values, remove-background and smooth. Preload is then off and
  // alpha is kept exactly when the background is not removed: a fifth argument of 1 gives
  // removeBack true, keepAlpha false.
  if (argc == 6) {
    const bool removeBack = Flag(arg, 4);
    Real(result, BackgroundFromGrab(GR_Screen_GrabBitmap(I(arg, 0), I(arg, 1), I(arg, 2), I(arg, 3)), removeBack,
                                    Flag(arg, 5), false, !removeBack));
  } else if (argc == 7) {
    // The seven-argument form reads preload from position 6 and does not keep alpha, whatever the
    // remove flag says.
    Real(result, BackgroundFromGrab(GR_Screen_GrabBitmap(I(arg, 0), I(arg, 1), I(arg, 2), I(arg, 3)), Flag(arg, 4),
                                    Flag(arg, 5), Flag(arg, 6), false));
  } else {
    // Any other argument count grabs nothing but still adds a slot, so the script receives an
    // index here too.
    Real(result, BackgroundFromGrab(nullptr, false, false, false, false));
  }
}

BUILTIN(F_BackgroundCreateFromSurface) {
  FormArgs a(argc, arg, 8);
  const bool removeBack = VXGB(*a, 5);
  // Position 0 is the surface, 1 to 4 the area, 5 remove, 6 smooth and 7 preload. With seven
  // arguments the last is absent, so preload defaults to true instead of being read from the form.
  const bool preload = argc == 7 ? true : VXGB(*a, 7);
  Real(result, BackgroundFromGrab(Surface_GrabBitmap(I(*a, 0), I(*a, 1), I(*a, 2), I(*a, 3), I(*a, 4)), removeBack,
                                  VXGB(*a, 6), preload, !removeBack));
}

BUILTIN(F_BackgroundAdd) {
  FormArgs a(argc, arg, 4);
  // Three arguments mean name, remove and smooth; preload is then true and position 3 is not
  // consulted.
  const bool preload = argc == 3 ? true : VXGB(*a, 3);
  Real(result, Background_Add(VXGS(*a, 0), VXGB(*a, 1), VXGB(*a, 2), preload));
}

BUILTIN(F_BackgroundReplace) {
  const int32_t index = I(arg, 0);
  // The failure answer is set first, so the early return below leaves 0 as the result; only a
  // successful replacement turns it into 1.
  Real(result, 0.0);
  if (!Background_Exists(index)) {
    Error_Report("Trying to replace non-existing background.", false);
    return;
  }
  // Preload is the optional fifth argument, true when it is left out. The name sits at position 1
  // here, so the flags are one place further on than in F_BackgroundAdd.
  const bool preload = argc == 5 ? VXGB(arg, 4) : true;
  Real(result, Background_Replace(index, VXGS(arg, 1), VXGB(arg, 2), VXGB(arg, 3), preload) ? 1.0 : 0.0);
}

// ---- copies and deletion ---------------------------------------------------------------------------------
BUILTIN(F_BackgroundDelete) {
  Real(result, 0.0);
  if (!Background_Delete(I(arg, 0))) {
    Error_Report("Trying to delete non-existing background.", false);
    return;
  }
  Real(result, 1.0);
}

BUILTIN(F_BackgroundDuplicate) {
  const int32_t index = I(arg, 0);
  // A failed copy answers -1, not 0, because 0 is itself a possible index.
  Real(result, -1.0);
  if (!Background_Exists(index)) {
    Error_Report("Trying to duplicate non-existing background.", false);
    return;
  }
  Real(result, Background_Duplicate(index));
}

BUILTIN(F_BackgroundAssign) {
  if (!Background_Assign(I(arg, 0), I(arg, 1))) Error_Report("Error assigning a background.", false);
}

BUILTIN(F_BackgroundSave) {
  const CBackground* b = Background_Get(I(arg, 0));
  // The name is fetched only for an existing background, so a null `name` covers both failures and
  // one message serves them.
  const char* name = b ? VXGS(arg, 1) : nullptr;
  if (!b || !name) {
    Error_Report("Trying to save non-existing background bitmap.", false);
    return;
  }
  // Saving works from the bitmap held in memory, not from the texture. A background without a
  // valid one gets a log line rather than an error, and no file is written.
  if (!b->bitmap || !b->bitmap->IsValid()) {
    DebugConsole->Output("background_save() failed - no bitmap data available\n");
    return;
  }
  // Width and height come from the bitmap, not from the background's own fields, so they match the
  // buffer being written.
  write_png_file(name, b->bitmap->Bytes(), b->bitmap->GetWidth(), b->bitmap->GetHeight());
}

BUILTIN(F_BackgroundSetAlphaFromBackground) {
  CBackground* b = Background_Get(I(arg, 0));
  const CBackground* from = Background_Get(I(arg, 1));
  // Both backgrounds must exist; otherwise the call does nothing and reports nothing.
  if (b && from) b->SetAlphaFrom(*from);
}

BUILTIN(F_BackgroundUnsupported) { resource::Unsupported(result); }

}  // namespace

void Background_RegisterBuiltins() {
// Pastes the F_ prefix that the builtins above carry, so a row names its function without it. The
// macro is undefined after the table to keep the short name local.
#define ROW(name, Name, count) Function_Add(name, F_##Name, count)
  ROW("background_exists", BackgroundExists, 1);
  ROW("background_name", BackgroundGetName, 1);
  ROW("background_get_name", BackgroundGetName, 1);
  ROW("background_get_width", BackgroundGetWidth, 1);
  ROW("background_get_height", BackgroundGetHeight, 1);
  ROW("background_get_transparent", BackgroundGetTransparent, 1);
  ROW("background_get_smooth", BackgroundGetSmooth, 1);
  ROW("background_get_preload", BackgroundGetPreload, 1);
  // For the creating and replacing rows the count is the form without a trailing preload: 3 here,
  // while the body also accepts 4. Keep the counts in step with the argc tests in the bodies.
  ROW("background_create_color", BackgroundCreateColour, 3);
  ROW("background_create_colour", BackgroundCreateColour, 3);
  ROW("background_create_gradient", BackgroundCreateGradient, 5);
  ROW("background_create_from_screen", BackgroundCreateFromScreen, 6);
  ROW("background_create_from_surface", BackgroundCreateFromSurface, 7);
  ROW("background_add", BackgroundAdd, 3);
  ROW("background_replace", BackgroundReplace, 4);
  ROW("background_delete", BackgroundDelete, 1);
  ROW("background_duplicate", BackgroundDuplicate, 1);
  ROW("background_assign", BackgroundAssign, 2);
  ROW("background_save", BackgroundSave, 2);
  ROW("background_set_alpha_from_background", BackgroundSetAlphaFromBackground, 2);
  ROW("background_add_background", BackgroundUnsupported, 1);
  ROW("background_replace_background", BackgroundUnsupported, 2);
#undef ROW
}
