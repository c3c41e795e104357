// The pieces of a room that stand still, drawn as one copy of a composite surface: the
// application surface as it stood once the last piece had drawn, the background under them
// included. Each piece draws its look as always until the frame's pieces show the same
// as in the frame before; that frame's picture is then kept, and from the next frame on the
// first piece to draw copies it over the whole view while every piece's look draws nothing.
// Any change to a piece, the background, the view, or another instance behind the pieces
// (or at their depth) drawing, and the pieces draw themselves again. Only where one room
// pixel is one pixel of the application surface (drawing::DrawsPixelForPixel); the global
// `layerpictures` turns it off. The café-wall, Cornsweet and Hermann grid rooms use it.
#pragma once
#include <cstdint>
#include <vector>

class CInstance;

namespace levels {

// At the start of every frame's draw: decides whether this frame's pieces show the
// composite, keep a new one or draw as they are; in any other room it frees the composite.
void StartStillPieces(CInstance* self, CInstance* other);

// At the start of a piece's look: true when the composite stands for it (the first piece
// of the frame copies it), and the look draws nothing.
bool LookFromComposite(CInstance* self, CInstance* other);

// At the end of a piece's look: after the frame's last piece, keeps the picture when the
// frame has decided to.
void LookDrawn(CInstance* self, CInstance* other);

// Whether this frame's pieces show as the composite (decided by StartStillPieces), which
// holds what the room drew under them: the background, and what the room draws there
// before the pieces (which then need not be drawn).
bool KeptPiecesShown();

// Whether `s`, an instance of `object`, is known to draw nothing in a room's Draw: a
// sprite-less instance of the room's controller, the game's controller, the self-playing
// rounds' driver, the blending switches or the sound carrier, or an interactable piece
// drawn in the GUI (over the whole room, after it).
bool DrawsNothingInRoom(CInstance* s, CInstance* other, int32_t object, int32_t controller);

// What a piece's look depends on besides its place, depth and the room's colours, in the
// rooms that use the composite.
void CafeWallLookState(CInstance* piece, std::vector<double>& out);
void CornsweetLookState(CInstance* piece, std::vector<double>& out);
void HermannLookState(CInstance* piece, std::vector<double>& out);
// What the Hermann grid's picture under the dots depends on.
void HermannGridState(CInstance* self, CInstance* other, std::vector<double>& out);

}  // namespace levels
