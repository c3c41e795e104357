#include "game_table.h"

// Waiting for the code binding: the table's record type arrives with the data file
// work; the game's rows arrive with the game's own subsystems.
struct GameCodeTable {};

const GameCodeTable& Glimmerfold_CodeTable() {
  static GameCodeTable table;
  return table;
}
