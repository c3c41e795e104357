// The start-up binding of every builtin family. A builtin's identifier comes from its place
// in core/builtin_names.h, so the families may bind in any order; this one keeps the
// console's progress lines and the order of the families' side effects (the high-score
// table read first, Steam started during its step).
#pragma once

void InitTWLFunctions();
