// The start-up registration of every builtin family, in the order game code relies on
// (builtin ids are table rows, so the order is part of the data file contract).
#pragma once

void InitTWLFunctions();
