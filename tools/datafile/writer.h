// The data-file writer: builds game data files chunk by chunk (tests, the game's data).
#pragma once
