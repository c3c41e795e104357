// The sound builtin family: the legacy sound_* and cd_* rows, MCI_command, and the audio_*
// builtins over the audio system; and the once-per-run audio status event.
#pragma once

// Registers the family's rows, in their fixed order.
void InitSoundFunctions();
// Posts the "audio_system_status" System Event (Other 75) for the first frame's async
// stage: once per run, after the game has started, whether or not sound plays.
void Audio_PostStatusEvent();
