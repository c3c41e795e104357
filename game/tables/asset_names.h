// Every sprite and sound the game's code names, one name each: the names the art
// (game/data/art) and the media (game/data/media) give them, written by glimmerfold-data.
// Do not edit by hand: after adding or renaming a sprite or a sound, run
// `ninja glimmerfold-asset-names` in the build folder. AssetNamesTest.HeaderIsCurrent
// fails while this file differs from what the tables make.
//
// The other assets are named by the tables that define them and come in with this header:
// objects (tables/objects.h, o_...), rooms (tables/rooms.h, rm_...), paths, fonts and
// shaders (tables/assets.h, pth_..., fnt_..., shd_...).
#pragma once
#include <cstdint>

#include "tables/assets.h"
#include "tables/objects.h"
#include "tables/rooms.h"

// Sprites: width x height, frames.
namespace Spr {
constexpr int32_t HermannScintillating = 0;  // spr_hermann_scintillating, 180x180, 1 frame
constexpr int32_t HermannGrid = 1;  // spr_hermann_grid, 180x180, 1 frame
constexpr int32_t HermannCalibration = 2;  // spr_hermann_calibration, 184x186, 1 frame
constexpr int32_t HermannGrey = 3;  // spr_hermann_grey, 180x180, 1 frame
constexpr int32_t LevelButton = 4;  // spr_level_button, 130x140, 4 frames
constexpr int32_t RoundButton = 5;  // spr_round_button, 84x84, 3 frames
constexpr int32_t Verdict = 6;  // spr_verdict, 96x96, 2 frames
constexpr int32_t PreviewRay = 7;  // spr_preview_ray, 1000x40, 1 frame
constexpr int32_t HermannDot = 8;  // spr_hermann_dot, 40x40, 2 frames
constexpr int32_t HermannDotDisc = 9;  // spr_hermann_dot_disc, 40x40, 1 frame
constexpr int32_t HermannCover = 10;  // spr_hermann_cover, 180x180, 1 frame
constexpr int32_t Ripple = 11;  // spr_ripple, 96x96, 16 frames
constexpr int32_t GifRecord = 12;  // spr_gif_record, 64x64, 2 frames
constexpr int32_t PreviewZollner = 13;  // spr_preview_zollner, 40x400, 1 frame
constexpr int32_t BackButton = 14;  // spr_back_button, 64x64, 2 frames
constexpr int32_t BackButtonMask = 15;  // spr_back_button_mask, 84x1282, 1 frame
constexpr int32_t MovingRing = 16;  // spr_moving_ring, 200x200, 1 frame
constexpr int32_t PreviewColourTile = 17;  // spr_preview_colour_tile, 240x240, 2 frames
constexpr int32_t ColourPieceRound = 18;  // spr_colour_piece_round, 200x200, 2 frames
constexpr int32_t KnobDifficulty = 19;  // spr_knob_difficulty, 40x60, 3 frames
constexpr int32_t BadgeDifficulty = 20;  // spr_badge_difficulty, 32x32, 3 frames
constexpr int32_t BadgeDifficultySettings = 21;  // spr_badge_difficulty_settings, 32x32, 3 frames
constexpr int32_t LevelButtonLocked = 22;  // spr_level_button_locked, 130x140, 4 frames
constexpr int32_t HermannDistraction = 23;  // spr_hermann_distraction, 40x40, 1 frame
constexpr int32_t PreviewHermann = 24;  // spr_preview_hermann, 72x72, 1 frame
constexpr int32_t HermannShadow = 25;  // spr_hermann_shadow, 160x160, 1 frame
constexpr int32_t ColourPiece = 26;  // spr_colour_piece, 200x200, 2 frames
constexpr int32_t ZollnerLine = 27;  // spr_zollner_line, 60x735, 2 frames
constexpr int32_t Loading = 28;  // spr_loading, 32x32, 8 frames
constexpr int32_t PreviewMullerlyer = 29;  // spr_preview_mullerlyer, 30x100, 2 frames
constexpr int32_t Cursor = 30;  // spr_cursor, 32x32, 1 frame
constexpr int32_t SettingsEdge = 31;  // spr_settings_edge, 24x64, 1 frame
constexpr int32_t CursorHand = 32;  // spr_cursor_hand, 32x32, 1 frame
constexpr int32_t BrightnessGuide = 33;  // spr_brightness_guide, 160x120, 1 frame
constexpr int32_t TitleShadow = 34;  // spr_title_shadow, 360x150, 1 frame
constexpr int32_t BurstOn = 35;  // spr_burst_on, 64x64, 1 frame
constexpr int32_t Title = 36;  // spr_title, 360x150, 2 frames
constexpr int32_t BurstOff = 37;  // spr_burst_off, 64x64, 1 frame
constexpr int32_t IconEndless = 38;  // spr_icon_endless, 64x64, 2 frames
constexpr int32_t WarningIcon = 39;  // spr_warning_icon, 96x96, 1 frame
constexpr int32_t IconShuffle = 40;  // spr_icon_shuffle, 48x48, 2 frames
constexpr int32_t SettingsIcons = 41;  // spr_settings_icons, 64x64, 25 frames
constexpr int32_t PromptMouse = 42;  // spr_prompt_mouse, 260x60, 2 frames
constexpr int32_t PromptKeyboard = 43;  // spr_prompt_keyboard, 260x60, 2 frames
constexpr int32_t PromptGamepad = 44;  // spr_prompt_gamepad, 260x60, 2 frames
constexpr int32_t IconBreak = 45;  // spr_icon_break, 64x64, 1 frame
constexpr int32_t Thankyou = 46;  // spr_thankyou, 128x128, 6 frames
constexpr int32_t IconContinue = 47;  // spr_icon_continue, 64x64, 1 frame
constexpr int32_t BandTop = 48;  // spr_band_top, 1280x40, 1 frame
constexpr int32_t KnobBrightness = 49;  // spr_knob_brightness, 40x60, 3 frames
constexpr int32_t BandBottom = 50;  // spr_band_bottom, 1280x40, 1 frame
constexpr int32_t Lock = 51;  // spr_lock, 48x48, 1 frame
constexpr int32_t NewBadge = 52;  // spr_new_badge, 32x32, 8 frames
constexpr int32_t NewMark = 53;  // spr_new_mark, 32x32, 8 frames
constexpr int32_t HintMouse = 54;  // spr_hint_mouse, 160x120, 8 frames
constexpr int32_t SliderIcons = 55;  // spr_slider_icons, 48x48, 2 frames
constexpr int32_t HintKeys = 56;  // spr_hint_keys, 160x120, 8 frames
constexpr int32_t KnobMusic = 57;  // spr_knob_music, 40x60, 3 frames
constexpr int32_t KnobSfx = 58;  // spr_knob_sfx, 40x60, 3 frames
constexpr int32_t KnobZoom = 59;  // spr_knob_zoom, 40x60, 3 frames
constexpr int32_t HintPad = 60;  // spr_hint_pad, 160x120, 8 frames
constexpr int32_t BridgeNe = 61;  // spr_bridge_ne, 69x45, 8 frames
constexpr int32_t PreviewCheckerSquare = 62;  // spr_preview_checker_square, 100x100, 1 frame
constexpr int32_t Flashlight = 63;  // spr_flashlight, 512x512, 1 frame
constexpr int32_t PreviewEbbinghaus = 64;  // spr_preview_ebbinghaus, 70x70, 2 frames
constexpr int32_t CafeRow = 65;  // spr_cafe_row, 1584x72, 4 frames
constexpr int32_t CafeProof = 66;  // spr_cafe_proof, 1584x72, 2 frames
constexpr int32_t CafeRowFine = 67;  // spr_cafe_row_fine, 1584x72, 4 frames
constexpr int32_t CafeFakerCover = 68;  // spr_cafe_faker_cover, 1584x72, 2 frames
constexpr int32_t BridgeSe = 69;  // spr_bridge_se, 69x45, 8 frames
constexpr int32_t JailBars = 70;  // spr_jail_bars, 96x96, 1 frame
constexpr int32_t PreviewT = 71;  // spr_preview_t, 60x60, 10 frames
constexpr int32_t PreviewShuffleTile = 72;  // spr_preview_shuffle_tile, 25x16, 1 frame
constexpr int32_t AnomalousDisc = 73;  // spr_anomalous_disc, 100x100, 8 frames
constexpr int32_t AnomalousPreview = 74;  // spr_anomalous_preview, 100x100, 8 frames
constexpr int32_t AnomalousDiscTeal = 75;  // spr_anomalous_disc_teal, 100x100, 8 frames
constexpr int32_t PonzoBar = 76;  // spr_ponzo_bar, 4x1, 1 frame
constexpr int32_t Square = 77;  // spr_square, 2x2, 1 frame
constexpr int32_t BridgeS = 78;  // spr_bridge_s, 20x54, 8 frames
constexpr int32_t PreviewTutorialIcon = 79;  // spr_preview_tutorial_icon, 60x60, 1 frame
constexpr int32_t PreviewTutorialTile = 80;  // spr_preview_tutorial_tile, 60x40, 1 frame
constexpr int32_t CubesA = 81;  // spr_cubes_a, 123x213, 1 frame
constexpr int32_t CubesB = 82;  // spr_cubes_b, 123x213, 1 frame
constexpr int32_t WarningScreen = 83;  // spr_warning_screen, 1280x720, 12 frames
constexpr int32_t PreviewDarkmode = 84;  // spr_preview_darkmode, 640x360, 2 frames
constexpr int32_t Intro = 85;  // spr_intro, 500x200, 30 frames
constexpr int32_t IntroName = 86;  // spr_intro_name, 500x60, 1 frame
constexpr int32_t PromptKeys = 87;  // spr_prompt_keys, 32x32, 3 frames
constexpr int32_t PromptPad = 88;  // spr_prompt_pad, 32x32, 3 frames
constexpr int32_t PreviewNumbers = 89;  // spr_preview_numbers, 640x360, 2 frames
constexpr int32_t LevelBeaten = 90;  // spr_level_beaten, 16x16, 1 frame
constexpr int32_t CornsweetLeft = 91;  // spr_cornsweet_left, 48x192, 1 frame
constexpr int32_t CornsweetRight = 92;  // spr_cornsweet_right, 48x192, 1 frame
constexpr int32_t CornsweetRing = 93;  // spr_cornsweet_ring, 180x180, 1 frame
constexpr int32_t OrbisonTile = 94;  // spr_orbison_tile, 75x75, 1 frame
constexpr int32_t CheckerBoard = 95;  // spr_checker_board, 1280x720, 1 frame
constexpr int32_t CheckerStripes = 96;  // spr_checker_stripes, 80x80, 1 frame
constexpr int32_t CheckerRadial = 97;  // spr_checker_radial, 1280x720, 1 frame
constexpr int32_t CheckerFinish = 98;  // spr_checker_finish, 1280x720, 1 frame
constexpr int32_t CheckerBlinds = 99;  // spr_checker_blinds, 1280x90, 1 frame
constexpr int32_t PreviewUnlockall = 100;  // spr_preview_unlockall, 640x360, 2 frames
constexpr int32_t PreviewCursor = 101;  // spr_preview_cursor, 640x360, 2 frames
constexpr int32_t PadButtons = 102;  // spr_pad_buttons, 100x100, 24 frames
constexpr int32_t ZollnerForeground = 103;  // spr_zollner_foreground, 76x76, 1 frame
constexpr int32_t Logo = 104;  // spr_logo, 128x128, 1 frame
constexpr int32_t KeyInsert = 105;  // spr_key_insert, 100x88, 1 frame
constexpr int32_t KeyComma = 106;  // spr_key_comma, 100x88, 1 frame
constexpr int32_t KeyPeriod = 107;  // spr_key_period, 100x88, 1 frame
constexpr int32_t White = 108;  // spr_white, 64x64, 1 frame
constexpr int32_t KeyNumlock = 109;  // spr_key_numlock, 100x88, 1 frame
constexpr int32_t KeyPagedown = 110;  // spr_key_pagedown, 100x88, 1 frame
constexpr int32_t KeyPageup = 111;  // spr_key_pageup, 100x88, 1 frame
constexpr int32_t KeyNumplus = 113;  // spr_key_numplus, 100x88, 1 frame
constexpr int32_t KeySemicolon = 117;  // spr_key_semicolon, 100x88, 1 frame
constexpr int32_t KeyShift = 119;  // spr_key_shift, 100x88, 1 frame
constexpr int32_t KeyShiftRight = 120;  // spr_key_shift_right, 100x88, 1 frame
constexpr int32_t KeyShiftLeft = 121;  // spr_key_shift_left, 100x88, 1 frame
constexpr int32_t KeySpace = 123;  // spr_key_space, 100x88, 1 frame
constexpr int32_t KeyTab = 124;  // spr_key_tab, 100x88, 1 frame
constexpr int32_t KeyAlt = 127;  // spr_key_alt, 100x88, 1 frame
constexpr int32_t KeyAltLeft = 128;  // spr_key_alt_left, 100x88, 1 frame
constexpr int32_t KeyAltRight = 129;  // spr_key_alt_right, 100x88, 1 frame
constexpr int32_t KeyDown = 130;  // spr_key_down, 100x88, 1 frame
constexpr int32_t KeyLeft = 131;  // spr_key_left, 100x88, 1 frame
constexpr int32_t KeyRight = 132;  // spr_key_right, 100x88, 1 frame
constexpr int32_t KeyUp = 133;  // spr_key_up, 100x88, 1 frame
constexpr int32_t KeyNumtimes = 134;  // spr_key_numtimes, 100x88, 1 frame
constexpr int32_t KeyBackspace = 135;  // spr_key_backspace, 100x88, 1 frame
constexpr int32_t KeyBracketOpen = 137;  // spr_key_bracket_open, 100x88, 1 frame
constexpr int32_t KeyBracketClose = 138;  // spr_key_bracket_close, 100x88, 1 frame
constexpr int32_t KeyCaps = 139;  // spr_key_caps, 100x88, 1 frame
constexpr int32_t KeyCommand = 140;  // spr_key_command, 100x88, 1 frame
constexpr int32_t KeyCtrl = 141;  // spr_key_ctrl, 100x88, 1 frame
constexpr int32_t KeyCtrlLeft = 142;  // spr_key_ctrl_left, 100x88, 1 frame
constexpr int32_t KeyCtrlRight = 143;  // spr_key_ctrl_right, 100x88, 1 frame
constexpr int32_t KeyDelete = 144;  // spr_key_delete, 100x88, 1 frame
constexpr int32_t KeyEnd = 145;  // spr_key_end, 100x88, 1 frame
constexpr int32_t KeyEnter = 147;  // spr_key_enter, 100x88, 1 frame
constexpr int32_t KeyEscape = 149;  // spr_key_escape, 100x88, 1 frame
constexpr int32_t KeyF1 = 150;  // spr_key_f1, 100x88, 1 frame
constexpr int32_t KeyF2 = 151;  // spr_key_f2, 100x88, 1 frame
constexpr int32_t KeyF3 = 152;  // spr_key_f3, 100x88, 1 frame
constexpr int32_t KeyF4 = 153;  // spr_key_f4, 100x88, 1 frame
constexpr int32_t KeyF5 = 154;  // spr_key_f5, 100x88, 1 frame
constexpr int32_t KeyF6 = 155;  // spr_key_f6, 100x88, 1 frame
constexpr int32_t KeyF7 = 156;  // spr_key_f7, 100x88, 1 frame
constexpr int32_t KeyF8 = 157;  // spr_key_f8, 100x88, 1 frame
constexpr int32_t KeyF9 = 158;  // spr_key_f9, 100x88, 1 frame
constexpr int32_t KeyF10 = 159;  // spr_key_f10, 100x88, 1 frame
constexpr int32_t KeyF11 = 160;  // spr_key_f11, 100x88, 1 frame
constexpr int32_t KeyF12 = 161;  // spr_key_f12, 100x88, 1 frame
constexpr int32_t KeyHome = 162;  // spr_key_home, 100x88, 1 frame
constexpr int32_t KeyBlank = 163;  // spr_key_blank, 100x88, 1 frame
constexpr int32_t KeyDigits = 164;  // spr_key_digits, 100x88, 10 frames
constexpr int32_t KeyLetters = 165;  // spr_key_letters, 100x88, 27 frames
constexpr int32_t BindingStates = 166;  // spr_binding_states, 24x24, 6 frames
constexpr int32_t ActionIcons = 167;  // spr_action_icons, 64x64, 7 frames
constexpr int32_t MunkerStripes = 168;  // spr_munker_stripes, 1280x36, 1 frame
constexpr int32_t MunkerStripesTile = 169;  // spr_munker_stripes_tile, 72x36, 1 frame
constexpr int32_t MunkerFineTile = 170;  // spr_munker_fine_tile, 40x20, 1 frame
constexpr int32_t MunkerFine = 171;  // spr_munker_fine, 1280x20, 1 frame
constexpr int32_t PreviewMunker = 172;  // spr_preview_munker, 64x14, 1 frame
constexpr int32_t PreviewOrbison = 173;  // spr_preview_orbison, 75x150, 1 frame
constexpr int32_t KeymapReset = 174;  // spr_keymap_reset, 40x40, 1 frame
constexpr int32_t WarningCard = 175;  // spr_warning_card, 1280x720, 4 frames
constexpr int32_t EhrensteinCircles = 176;  // spr_ehrenstein_circles, 240x240, 1 frame
constexpr int32_t EhrensteinRays = 177;  // spr_ehrenstein_rays, 240x240, 1 frame
constexpr int32_t EhrensteinFans = 178;  // spr_ehrenstein_fans, 240x240, 1 frame
}  // namespace Spr

// Sounds: music (audio group 1) or effect (group 2).
namespace Snd {
constexpr int32_t MusicMenu = 0;  // snd_music_menu, music
constexpr int32_t MusicTide = 1;  // snd_music_tide, music
constexpr int32_t MusicMeadow = 2;  // snd_music_meadow, music
constexpr int32_t MusicDusk = 3;  // snd_music_dusk, music
constexpr int32_t MusicKite = 4;  // snd_music_kite, music
constexpr int32_t MusicPrism = 5;  // snd_music_prism, music
constexpr int32_t MusicWaltz = 6;  // snd_music_waltz, music
constexpr int32_t MusicLantern = 7;  // snd_music_lantern, music
constexpr int32_t MusicHarbor = 8;  // snd_music_harbor, music
constexpr int32_t MusicCircuit = 9;  // snd_music_circuit, music
constexpr int32_t MusicPebble = 10;  // snd_music_pebble, music
constexpr int32_t MusicCathedral = 11;  // snd_music_cathedral, music
constexpr int32_t MusicOrchard = 12;  // snd_music_orchard, music
constexpr int32_t MusicCredits = 13;  // snd_music_credits, music
constexpr int32_t MusicMist = 14;  // snd_music_mist, music
constexpr int32_t MusicAurora = 15;  // snd_music_aurora, music
constexpr int32_t HitStep = 16;  // snd_hit_step, effect
constexpr int32_t Miss = 17;  // snd_miss, effect
constexpr int32_t Hit = 18;  // snd_hit, effect
constexpr int32_t HitThird = 19;  // snd_hit_third, effect
constexpr int32_t HitFourth = 20;  // snd_hit_fourth, effect
constexpr int32_t TickSpare = 21;  // snd_tick_spare, effect
constexpr int32_t TickSpare2 = 22;  // snd_tick_spare_2, effect
constexpr int32_t Whoosh = 23;  // snd_whoosh, effect
constexpr int32_t Slide = 24;  // snd_slide, effect
constexpr int32_t Click = 25;  // snd_click, effect
constexpr int32_t Tick = 26;  // snd_tick, effect
constexpr int32_t Boing = 27;  // snd_boing, effect
constexpr int32_t BoingWhistle = 28;  // snd_boing_whistle, effect
constexpr int32_t BoingLow = 29;  // snd_boing_low, effect
constexpr int32_t BoingDouble = 30;  // snd_boing_double, effect
}  // namespace Snd
