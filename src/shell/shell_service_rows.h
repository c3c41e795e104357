// The shell's rows of the lower layers' service tables and its entries of the core's
// contracts: the calls the layers below make into the layers above them, filled at
// start-up (first steps of PreInitialise); tests that need those rows call these. And the
// options file beside the game, which the data rows read.
#pragma once

// The shell's entries of the core's contracts (ShellHooks, FileReads, DialogHooks).
void Shell_InstallCoreServices();
// The shell's side of the lower layers' service tables (data, files, graphics, scene,
// input, bytecode): fills their rows with the calls of the layers above them, then has the
// drawing builtins and the scene fill their rows of the layers below them
// (Draw_InstallServices, Scene_InstallServices).
void Shell_InstallServices();

// "options.ini" beside the game file, read once for the run (empty when there is none).
class IniText;
const IniText& Shell_OptionsIni();
