// Glimmerfold's function table: the rows that the data file's code units bind to.
#pragma once

struct GameCodeTable;

const GameCodeTable& Glimmerfold_CodeTable();
