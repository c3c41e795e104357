// Steam services over the client library loaded at run time: start-up when the game's
// header carries a Steam app id, the frame's Steam stage, shutdown, and the steam_*
// builtins. Without the library (or without a running client) every steam_* builtin
// answers its "not initialised" value and the game runs on.
#pragma once
#include <cstdint>
#include <string>

// Registers the steam_* family, starting Steam first (the first chunk pass).
void InitSteamFunctions();
// Start-up with the header's app id and the library beside the executable.
void Steam_Init();
// Start-up with a given app id and library folder ("steam_appid.txt" is written there).
void Steam_Start(uint32_t appId, const std::string& folder);
bool Steam_IsInitialised();
// The frame's Steam stage: the client's callbacks, then at most one stats store.
void Steam_Process();
// The ordered shutdown's Steam step.
void Steam_Shutdown();
// Forgets a failed start-up so a test can start again (never called by the runner).
void Steam_ResetForTests();
