// The platform's builtin families, registered by the runner in its family order
// (shell/builtin_families.cpp): the rows of the interaction family before and after its
// input groups, then near the end the push, platform and Windows-store families.
#pragma once
#include <cstdint>

void Platform_RegisterInteractionLeadRows();  // splash .. get_directory_alt
void Platform_RegisterInteractionTailRows();  // browser_input_capture and the gpio_* rows
// The interaction family ("Interaction.." step): the lead rows, the input groups
// (input_builtins.h), the legacy joystick's (version-1 games), the tail rows and the
// gestures' (version-2 games), in that order.
void InitInteractionFunctions();
void InitPushFunctions();
// Loads the achievement cache, marks achievements unavailable, registers the rows.
void InitVexaFunctions();
void InitWin8Functions();

// The platform's answers behind the builtin variables os_type, os_version, browser_width
// and browser_height.
double OS_GetType();
int64_t OS_Version();
int32_t OS_BrowserWidth();
int32_t OS_BrowserHeight();
