// Service tables: how a layer calls code it cannot call directly because that code sits
// in a higher layer.
//
// A layer with such callers declares one table, `<Layer>Services`: a struct of function
// pointers, a default table, the live table and a setter. Every default row (what a
// program linked without the higher layer gets) reports that layer once
// (Service_Unsupported) and answers what the caller needs when the service is not there:
// false, 0, an empty text; never a crash. The owner of a service
// fills its rows at start-up from its own initialisation, one registration point per
// layer, starting from the live table so that other rows stay as they are:
//
//   FilesServices s = Files_GetServices();
//   s.messagePump = MessagePump;
//   Files_SetServices(s);
//
// Tests install tables of their own the same way and restore the default afterwards.
#pragma once

// "<name>: not supported yet" on the quiet console (shown with "-debugoutput"), the first
// time each name is reported in the process (later reports of the same name stay
// silent). Any thread.
void Service_Unsupported(const char* name);
// Whether `name` has been reported (tests).
bool Service_WasReported(const char* name);
