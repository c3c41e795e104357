// The remote debugger link: off unless the command line asks for it ("-debugger-port N").
// Then a server on 127.0.0.1 takes one debugger at a time; the client completes the
// connection handshake and sends the random token the runner printed at start, and only
// then are its requests served (between frames, and inside a paused run).
#pragma once
#include <cstdint>
#include <string>

// Opens the link on 127.0.0.1:port (0: a free port); prints the port and the token.
// False when the port cannot be bound.
bool Debugger_Open(int port);
bool Debugger_IsOpen();
int Debugger_Port();
const std::string& Debugger_Token();
// Shutdown: closes the link and forgets its clients.
void Debugger_Close();

// The frame loop's end-of-frame service (also called by long bytecode runs).
void Debugger_Tick();
// Whether the debugger holds the game (the frame's stages do not run).
bool Debugger_IsPaused();
bool Debugger_IsConnected();
// Called after the frame loop carried out a restart the debugger asked for.
void Debugger_AfterRestart();
bool Debugger_IsRestarting();
// A modal dialog opens or closes: while it is up, a connected debugger is served every
// 16 ms from the "Debugger Thread" (the main thread waits in the dialog meanwhile).
void Debugger_Modal(bool open);
// A runtime error while a debugger is connected: it holds the game on the error instead
// of the dialog. True when it took the error.
bool Debugger_HandlesError(const char* text);
// Version-2 games queue event messages for the debugger's status read.
void Debugger_QueueMessage(int32_t kind, const char* text);
bool Debugger_WantsMessages();

// With "-debugger-wait": holds the start (serving the link) until a debugger has set its
// breakpoints or resumed the game; nothing otherwise. The data layer calls it before the
// first game code runs.
void Debugger_HoldStart();
// Fills the data layer's start hold and the interpreter's debugger rows (breakpoints, steps, breaks).
void Debugger_InstallServices();
