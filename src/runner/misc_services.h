// The runner's answers to the miscellaneous builtins (game speed, "options.ini" lookups).
#pragma once

void Runner_InstallMiscServices();
