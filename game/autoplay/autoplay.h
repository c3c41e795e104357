// What the automatic play-through's files share: the GIF names in the save area, and the
// play-through started from the command line.
#pragma once
#include <string>

class CInstance;

namespace autoplay {

// The relative save-area path "Gifs/<name>.gif" for a recording named `name`: the name
// keeps letters, digits, blanks, dashes, underscores and UTF-8 letters; everything else
// (separators, colons, dots that could climb out of the folder) becomes "_".
std::string GifPath(const std::string& name);

// "-autoqa" on the command line: the test tour of every level at every difficulty stage;
// "-autoqa=N" plays every N-th stage only. The flag is read by the controller's flags
// script; the tour starts once the controller has set up the game, and the game ends when
// the tour is done.
// The status text a test run shows: where it stands, the steps that are on, the keys.
std::string StatusText(CInstance* qa);

bool ReadCommandLineFlag(const std::string& word);
void StartCommandLineTour(CInstance* controller, CInstance* other);

}  // namespace autoplay
