// Builtin variable registry fill at start-up: the instance list, then the global list
// and the platform variables, in the order that fixes every builtin variable's id.
#include "shell/builtin_variables.h"

#include "core/rvalue.h"
#include "core/variables.h"
#include "input/platform_families.h"
#include "physics/physics.h"
#include "scene/var_builtin.h"
#include "scene/var_internal.h"

namespace {

// Shared tail of the platform getters below: stores d as a real in result and returns true, so
// that each getter stays a single return statement.
bool Number(RValue* result, double d) {
  RValue_SetReal(result, d);
  return true;
}


}  // namespace

// ---- platform ------------------------------------------------------------------------------------
VAR_GETTER(OsType) { return Number(result, OS_GetType()); }
// The macro has to yield a function named GV_OsDevice, the name that the row in
// Variable_BuiltIn_AddPlatformVariables passes on; a rename must touch both places.
VAR_GETTER(OsDevice) { return Number(result, -1.0); }  // no device kind of a phone
// Number takes a double, so the version is converted here; scripts see it as a real, like the
// other platform values.
VAR_GETTER(OsVersion) { return Number(result, double(OS_Version())); }
// A constant, the same -1 as os_device: reading it makes no platform call.
VAR_GETTER(OsBrowser) { return Number(result, -1.0); }  // not a browser
// Asks the platform layer on each read, unlike os_browser above, and keeps no copy here. The
// height below works the same way.
VAR_GETTER(BrowserWidth) { return Number(result, OS_BrowserWidth()); }
VAR_GETTER(BrowserHeight) { return Number(result, OS_BrowserHeight()); }

// Adds the six platform rows, the tail of the table. Variable_BuiltIn_AddGlobalVariables calls
// this as its last step, so a row appended here leaves the ids of all earlier rows as they are. A
// second call from Variable_BuiltIn_Init would register the six names twice.
void Variable_BuiltIn_AddPlatformVariables() {

  // Null stands in the setter's place in all six rows: the getters above have no setter to go with
  // them.
  Variable_BuiltIn_Add("os_type", GV_OsType, nullptr);
  Variable_BuiltIn_Add("os_device", GV_OsDevice, nullptr);
  Variable_BuiltIn_Add("os_version", GV_OsVersion, nullptr);
  Variable_BuiltIn_Add("os_browser", GV_OsBrowser, nullptr);
  Variable_BuiltIn_Add("browser_width", GV_BrowserWidth, nullptr);
  Variable_BuiltIn_Add("browser_height", GV_BrowserHeight, nullptr);
}

// ---- registry ------------------------------------------------------------------------------------
void Variable_BuiltIn_AddInstanceVariables() {

  // First of 86 instance rows. Each row gives the script name, the getter, and the setter or null
  // where there is none. Inserting or removing a row here shifts the id of every row after it, the
  // 120 global and 6 platform rows included, so a new variable is not free to go wherever it reads
  // best.
  Variable_BuiltIn_Add("x", GV_X, SV_X);
  Variable_BuiltIn_Add("y", GV_Y, SV_Y);
  Variable_BuiltIn_Add("xprevious", GV_Xprevious, SV_Xprevious);
  Variable_BuiltIn_Add("yprevious", GV_Yprevious, SV_Yprevious);
  Variable_BuiltIn_Add("xstart", GV_Xstart, SV_Xstart);
  Variable_BuiltIn_Add("ystart", GV_Ystart, SV_Ystart);
  Variable_BuiltIn_Add("hspeed", GV_Hspeed, SV_Hspeed);
  Variable_BuiltIn_Add("vspeed", GV_Vspeed, SV_Vspeed);
  Variable_BuiltIn_Add("direction", GV_Direction, SV_Direction);
  Variable_BuiltIn_Add("speed", GV_Speed, SV_Speed);
  Variable_BuiltIn_Add("friction", GV_Friction, SV_Friction);
  Variable_BuiltIn_Add("gravity", GV_Gravity, SV_Gravity);
  Variable_BuiltIn_Add("gravity_direction", GV_GravityDirection, SV_GravityDirection);
  // Three rows without a setter in the midst of writable ones. Rows are not grouped by access,
  // because their place decides the id.
  Variable_BuiltIn_Add("in_collision_tree", GV_InCollisionTree, nullptr);
  Variable_BuiltIn_Add("object_index", GV_ObjectIndex, nullptr);
  Variable_BuiltIn_Add("id", GV_Id, nullptr);
  Variable_BuiltIn_Add("alarm", GV_Alarm, SV_Alarm);
  Variable_BuiltIn_Add("solid", GV_Solid, SV_Solid);
  Variable_BuiltIn_Add("visible", GV_Visible, SV_Visible);
  Variable_BuiltIn_Add("persistent", GV_Persistent, SV_Persistent);
  Variable_BuiltIn_Add("depth", GV_Depth, SV_Depth);
  // The four box edges have a getter only, while x, y, the image scales and mask_index can be
  // written as well.
  Variable_BuiltIn_Add("bbox_left", GV_BboxLeft, nullptr);
  Variable_BuiltIn_Add("bbox_right", GV_BboxRight, nullptr);
  Variable_BuiltIn_Add("bbox_top", GV_BboxTop, nullptr);
  Variable_BuiltIn_Add("bbox_bottom", GV_BboxBottom, nullptr);
  Variable_BuiltIn_Add("sprite_index", GV_SpriteIndex, SV_SpriteIndex);
  Variable_BuiltIn_Add("image_index", GV_ImageIndex, SV_ImageIndex);
  Variable_BuiltIn_Add("image_single", GV_ImageSingle, SV_ImageSingle);
  // From here to sprite_yoffset there are getters only; the writable rows resume at image_xscale.
  Variable_BuiltIn_Add("image_number", GV_ImageNumber, nullptr);
  Variable_BuiltIn_Add("sprite_width", GV_SpriteWidth, nullptr);
  Variable_BuiltIn_Add("sprite_height", GV_SpriteHeight, nullptr);
  Variable_BuiltIn_Add("sprite_xoffset", GV_SpriteXoffset, nullptr);
  Variable_BuiltIn_Add("sprite_yoffset", GV_SpriteYoffset, nullptr);
  Variable_BuiltIn_Add("image_xscale", GV_ImageXscale, SV_ImageXscale);
  Variable_BuiltIn_Add("image_yscale", GV_ImageYscale, SV_ImageYscale);
  Variable_BuiltIn_Add("image_angle", GV_ImageAngle, SV_ImageAngle);
  Variable_BuiltIn_Add("image_alpha", GV_ImageAlpha, SV_ImageAlpha);
  Variable_BuiltIn_Add("image_blend", GV_ImageBlend, SV_ImageBlend);
  Variable_BuiltIn_Add("image_speed", GV_ImageSpeed, SV_ImageSpeed);
  Variable_BuiltIn_Add("mask_index", GV_MaskIndex, SV_MaskIndex);
  // The one path row without a setter: position, speed, scale, orientation and end action can all
  // be written. timeline_index below differs from it in having one.
  Variable_BuiltIn_Add("path_index", GV_PathIndex, nullptr);
  Variable_BuiltIn_Add("path_position", GV_PathPosition, SV_PathPosition);
  Variable_BuiltIn_Add("path_positionprevious", GV_PathPositionprevious, SV_PathPositionprevious);
  Variable_BuiltIn_Add("path_speed", GV_PathSpeed, SV_PathSpeed);
  Variable_BuiltIn_Add("path_scale", GV_PathScale, SV_PathScale);
  Variable_BuiltIn_Add("path_orientation", GV_PathOrientation, SV_PathOrientation);
  Variable_BuiltIn_Add("path_endaction", GV_PathEndaction, SV_PathEndaction);
  Variable_BuiltIn_Add("timeline_index", GV_TimelineIndex, SV_TimelineIndex);
  Variable_BuiltIn_Add("timeline_position", GV_TimelinePosition, SV_TimelinePosition);
  Variable_BuiltIn_Add("timeline_speed", GV_TimelineSpeed, SV_TimelineSpeed);
  Variable_BuiltIn_Add("timeline_running", GV_TimelineRunning, SV_TimelineRunning);
  Variable_BuiltIn_Add("timeline_loop", GV_TimelineLoop, SV_TimelineLoop);
  // async_load and event_data are in the table before Variable_BuiltIn_AddGlobalVariables sets its
  // mark, whereas event_type and its neighbours are added after it. Keep the two groups apart when
  // adding another event variable.
  Variable_BuiltIn_Add("async_load", GV_AsyncLoad, nullptr);
  Variable_BuiltIn_Add("event_data", GV_EventData, nullptr);
  // Thirteen physics rows with both functions, up to phy_active; the fifteen that follow, phy_mass
  // to phy_col_normal_y, have a getter only.
  Variable_BuiltIn_Add("phy_rotation", GV_PhyRotation, SV_PhyRotation);
  Variable_BuiltIn_Add("phy_position_x", GV_PhyPositionX, SV_PhyPositionX);
  Variable_BuiltIn_Add("phy_position_y", GV_PhyPositionY, SV_PhyPositionY);
  Variable_BuiltIn_Add("phy_angular_velocity", GV_PhyAngularVelocity, SV_PhyAngularVelocity);
  Variable_BuiltIn_Add("phy_linear_velocity_x", GV_PhyLinearVelocityX, SV_PhyLinearVelocityX);
  Variable_BuiltIn_Add("phy_linear_velocity_y", GV_PhyLinearVelocityY, SV_PhyLinearVelocityY);
  Variable_BuiltIn_Add("phy_speed_x", GV_PhySpeedX, SV_PhySpeedX);
  Variable_BuiltIn_Add("phy_speed_y", GV_PhySpeedY, SV_PhySpeedY);
  Variable_BuiltIn_Add("phy_angular_damping", GV_PhyAngularDamping, SV_PhyAngularDamping);
  Variable_BuiltIn_Add("phy_linear_damping", GV_PhyLinearDamping, SV_PhyLinearDamping);
  Variable_BuiltIn_Add("phy_bullet", GV_PhyBullet, SV_PhyBullet);
  Variable_BuiltIn_Add("phy_fixed_rotation", GV_PhyFixedRotation, SV_PhyFixedRotation);
  Variable_BuiltIn_Add("phy_active", GV_PhyActive, SV_PhyActive);
  Variable_BuiltIn_Add("phy_mass", GV_PhyMass, nullptr);
  Variable_BuiltIn_Add("phy_inertia", GV_PhyInertia, nullptr);
  Variable_BuiltIn_Add("phy_com_x", GV_PhyComX, nullptr);
  Variable_BuiltIn_Add("phy_com_y", GV_PhyComY, nullptr);
  // No setter here, although phy_speed_x and phy_speed_y have one each; a script that wants to
  // change the speed has to write those.
  Variable_BuiltIn_Add("phy_speed", GV_PhySpeed, nullptr);
  Variable_BuiltIn_Add("phy_dynamic", GV_PhyDynamic, nullptr);
  Variable_BuiltIn_Add("phy_kinematic", GV_PhyKinematic, nullptr);
  Variable_BuiltIn_Add("phy_sleeping", GV_PhySleeping, nullptr);
  // The previous physics position can only be read, unlike xprevious and yprevious near the top of
  // the list, which have setters.
  Variable_BuiltIn_Add("phy_position_xprevious", GV_PhyPositionXprevious, nullptr);
  Variable_BuiltIn_Add("phy_position_yprevious", GV_PhyPositionYprevious, nullptr);
  Variable_BuiltIn_Add("phy_collision_points", GV_PhyCollisionPoints, nullptr);
  Variable_BuiltIn_Add("phy_collision_x", GV_PhyCollisionX, nullptr);
  Variable_BuiltIn_Add("phy_collision_y", GV_PhyCollisionY, nullptr);
  Variable_BuiltIn_Add("phy_col_normal_x", GV_PhyColNormalX, nullptr);
  Variable_BuiltIn_Add("phy_col_normal_y", GV_PhyColNormalY, nullptr);
  // These three belong to no single instance by their names, yet they are added before the mark.
  // Moving them to the global list would change their ids and those of the rows they pass over,
  // and put them on the other side of the mark.
  Variable_BuiltIn_Add("display_aa", GV_DisplayAa, nullptr);
  Variable_BuiltIn_Add("delta_time", GV_DeltaTime, nullptr);
  Variable_BuiltIn_Add("webgl_enabled", GV_WebglEnabled, nullptr);
  // Last instance row, the 86th. Even a variable appended after it moves the ids of all global and
  // platform rows up by one.
  Variable_BuiltIn_Add("layer", GV_Layer, SV_Layer);
}

// Runs second, on top of the 86 instance rows. Counting from one, its first row is therefore the
// 87th and its own last row the 206th, and the platform rows end the table at 212.
void Variable_BuiltIn_AddGlobalVariables() {
  // The call takes no arguments, so what it marks follows from the moment it is made: the instance
  // rows are in the table and no global row is. Placed below an Add, it would find that global row
  // among the instance rows.
  Variable_BuiltIn_MarkInstanceRows();

  Variable_BuiltIn_Add("argument_relative", GV_ArgumentRelative, nullptr);
  Variable_BuiltIn_Add("argument", GV_Argument, SV_Argument);
  // For argument0 to argument15 the index is settled by which functions the row names. Pairing
  // argument3 with GV_Argument4 would still compile and read the wrong argument, so keep name and
  // functions in step. A seventeenth row would need its own pair and would shift every later id.
  Variable_BuiltIn_Add("argument0", GV_Argument0, SV_Argument0);
  Variable_BuiltIn_Add("argument1", GV_Argument1, SV_Argument1);
  Variable_BuiltIn_Add("argument2", GV_Argument2, SV_Argument2);
  Variable_BuiltIn_Add("argument3", GV_Argument3, SV_Argument3);
  Variable_BuiltIn_Add("argument4", GV_Argument4, SV_Argument4);
  Variable_BuiltIn_Add("argument5", GV_Argument5, SV_Argument5);
  Variable_BuiltIn_Add("argument6", GV_Argument6, SV_Argument6);
  Variable_BuiltIn_Add("argument7", GV_Argument7, SV_Argument7);
  Variable_BuiltIn_Add("argument8", GV_Argument8, SV_Argument8);
  Variable_BuiltIn_Add("argument9", GV_Argument9, SV_Argument9);
  Variable_BuiltIn_Add("argument10", GV_Argument10, SV_Argument10);
  Variable_BuiltIn_Add("argument11", GV_Argument11, SV_Argument11);
  Variable_BuiltIn_Add("argument12", GV_Argument12, SV_Argument12);
  Variable_BuiltIn_Add("argument13", GV_Argument13, SV_Argument13);
  Variable_BuiltIn_Add("argument14", GV_Argument14, SV_Argument14);
  Variable_BuiltIn_Add("argument15", GV_Argument15, SV_Argument15);
  Variable_BuiltIn_Add("argument_count", GV_ArgumentCount, nullptr);
  Variable_BuiltIn_Add("debug_mode", GV_DebugMode, nullptr);
  // Five fixed values, pointer_invalid to infinity, that scripts read by name like variables. With
  // null for the setter, the table offers no function for assigning to undefined or NaN.
  Variable_BuiltIn_Add("pointer_invalid", GV_PointerInvalid, nullptr);
  Variable_BuiltIn_Add("pointer_null", GV_PointerNull, nullptr);
  Variable_BuiltIn_Add("undefined", GV_Undefined, nullptr);
  Variable_BuiltIn_Add("NaN", GV_NaN, nullptr);
  Variable_BuiltIn_Add("infinity", GV_Infinity, nullptr);
  Variable_BuiltIn_Add("room", GV_Room, SV_Room);
  // The first and last room can only be read, while room itself, one row up, has a setter.
  Variable_BuiltIn_Add("room_first", GV_RoomFirst, nullptr);
  Variable_BuiltIn_Add("room_last", GV_RoomLast, nullptr);
  Variable_BuiltIn_Add("transition_kind", GV_TransitionKind, SV_TransitionKind);
  Variable_BuiltIn_Add("transition_steps", GV_TransitionSteps, SV_TransitionSteps);
  Variable_BuiltIn_Add("score", GV_Score, SV_Score);
  Variable_BuiltIn_Add("lives", GV_Lives, SV_Lives);
  Variable_BuiltIn_Add("health", GV_Health, SV_Health);
  // Ten rows from game_id to instance_id with a getter only; the room settings after them,
  // room_width to room_persistent, can be written.
  Variable_BuiltIn_Add("game_id", GV_GameId, nullptr);
  Variable_BuiltIn_Add("game_guid", GV_GameGuid, nullptr);
  Variable_BuiltIn_Add("game_display_name", GV_GameDisplayName, nullptr);
  Variable_BuiltIn_Add("game_project_name", GV_GameProjectName, nullptr);
  Variable_BuiltIn_Add("game_save_id", GV_GameSaveId, nullptr);
  Variable_BuiltIn_Add("working_directory", GV_WorkingDirectory, nullptr);
  Variable_BuiltIn_Add("temp_directory", GV_TempDirectory, nullptr);
  Variable_BuiltIn_Add("program_directory", GV_ProgramDirectory, nullptr);
  Variable_BuiltIn_Add("instance_count", GV_InstanceCount, nullptr);
  Variable_BuiltIn_Add("instance_id", GV_InstanceId, nullptr);
  Variable_BuiltIn_Add("room_width", GV_RoomWidth, SV_RoomWidth);
  Variable_BuiltIn_Add("room_height", GV_RoomHeight, SV_RoomHeight);
  Variable_BuiltIn_Add("room_caption", GV_RoomCaption, SV_RoomCaption);
  Variable_BuiltIn_Add("room_speed", GV_RoomSpeed, SV_RoomSpeed);
  Variable_BuiltIn_Add("room_persistent", GV_RoomPersistent, SV_RoomPersistent);
  Variable_BuiltIn_Add("background_color", GV_BackgroundColor, SV_BackgroundColor);
  Variable_BuiltIn_Add("background_showcolor", GV_BackgroundShowcolor, SV_BackgroundShowcolor);
  // The second spelling names the same functions as the two rows above, so both spellings reach
  // one value: what is written to background_colour is read back from background_color. Each alias
  // still takes an id of its own, so a change to the getter or setter has to be made in both rows,
  // and dropping an alias would shift the rows behind it.
  Variable_BuiltIn_Add("background_colour", GV_BackgroundColor, SV_BackgroundColor);
  Variable_BuiltIn_Add("background_showcolour", GV_BackgroundShowcolor, SV_BackgroundShowcolor);
  Variable_BuiltIn_Add("background_visible", GV_BackgroundVisible, SV_BackgroundVisible);
  Variable_BuiltIn_Add("background_foreground", GV_BackgroundForeground, SV_BackgroundForeground);
  Variable_BuiltIn_Add("background_index", GV_BackgroundIndex, SV_BackgroundIndex);
  Variable_BuiltIn_Add("background_x", GV_BackgroundX, SV_BackgroundX);
  Variable_BuiltIn_Add("background_y", GV_BackgroundY, SV_BackgroundY);
  // Width and height are the only background rows without a setter; the scales below have one.
  Variable_BuiltIn_Add("background_width", GV_BackgroundWidth, nullptr);
  Variable_BuiltIn_Add("background_height", GV_BackgroundHeight, nullptr);
  Variable_BuiltIn_Add("background_htiled", GV_BackgroundHtiled, SV_BackgroundHtiled);
  Variable_BuiltIn_Add("background_vtiled", GV_BackgroundVtiled, SV_BackgroundVtiled);
  Variable_BuiltIn_Add("background_xscale", GV_BackgroundXscale, SV_BackgroundXscale);
  Variable_BuiltIn_Add("background_yscale", GV_BackgroundYscale, SV_BackgroundYscale);
  Variable_BuiltIn_Add("background_hspeed", GV_BackgroundHspeed, SV_BackgroundHspeed);
  Variable_BuiltIn_Add("background_vspeed", GV_BackgroundVspeed, SV_BackgroundVspeed);
  Variable_BuiltIn_Add("background_blend", GV_BackgroundBlend, SV_BackgroundBlend);
  Variable_BuiltIn_Add("background_alpha", GV_BackgroundAlpha, SV_BackgroundAlpha);
  Variable_BuiltIn_Add("view_enabled", GV_ViewEnabled, SV_ViewEnabled);
  // The one view row that cannot be written; view_enabled before it and the rows from view_visible
  // to view_camera have both functions.
  Variable_BuiltIn_Add("view_current", GV_ViewCurrent, nullptr);
  Variable_BuiltIn_Add("view_visible", GV_ViewVisible, SV_ViewVisible);
  Variable_BuiltIn_Add("view_xview", GV_ViewXview, SV_ViewXview);
  Variable_BuiltIn_Add("view_yview", GV_ViewYview, SV_ViewYview);
  Variable_BuiltIn_Add("view_wview", GV_ViewWview, SV_ViewWview);
  Variable_BuiltIn_Add("view_hview", GV_ViewHview, SV_ViewHview);
  Variable_BuiltIn_Add("view_xport", GV_ViewXport, SV_ViewXport);
  Variable_BuiltIn_Add("view_yport", GV_ViewYport, SV_ViewYport);
  Variable_BuiltIn_Add("view_wport", GV_ViewWport, SV_ViewWport);
  Variable_BuiltIn_Add("view_hport", GV_ViewHport, SV_ViewHport);
  Variable_BuiltIn_Add("view_angle", GV_ViewAngle, SV_ViewAngle);
  Variable_BuiltIn_Add("view_hborder", GV_ViewHborder, SV_ViewHborder);
  Variable_BuiltIn_Add("view_vborder", GV_ViewVborder, SV_ViewVborder);
  Variable_BuiltIn_Add("view_hspeed", GV_ViewHspeed, SV_ViewHspeed);
  Variable_BuiltIn_Add("view_vspeed", GV_ViewVspeed, SV_ViewVspeed);
  Variable_BuiltIn_Add("view_object", GV_ViewObject, SV_ViewObject);
  Variable_BuiltIn_Add("view_surface_id", GV_ViewSurfaceId, SV_ViewSurfaceId);
  Variable_BuiltIn_Add("view_camera", GV_ViewCamera, SV_ViewCamera);
  // The mouse position has getters only, but every row from mouse_button to caption_health can be
  // written, the key and button states included.
  Variable_BuiltIn_Add("mouse_x", GV_MouseX, nullptr);
  Variable_BuiltIn_Add("mouse_y", GV_MouseY, nullptr);
  Variable_BuiltIn_Add("mouse_button", GV_MouseButton, SV_MouseButton);
  Variable_BuiltIn_Add("mouse_lastbutton", GV_MouseLastbutton, SV_MouseLastbutton);
  Variable_BuiltIn_Add("keyboard_key", GV_KeyboardKey, SV_KeyboardKey);
  Variable_BuiltIn_Add("keyboard_lastkey", GV_KeyboardLastkey, SV_KeyboardLastkey);
  Variable_BuiltIn_Add("keyboard_lastchar", GV_KeyboardLastchar, SV_KeyboardLastchar);
  Variable_BuiltIn_Add("keyboard_string", GV_KeyboardString, SV_KeyboardString);
  Variable_BuiltIn_Add("cursor_sprite", GV_CursorSprite, SV_CursorSprite);
  Variable_BuiltIn_Add("show_score", GV_ShowScore, SV_ShowScore);
  Variable_BuiltIn_Add("show_lives", GV_ShowLives, SV_ShowLives);
  Variable_BuiltIn_Add("show_health", GV_ShowHealth, SV_ShowHealth);
  Variable_BuiltIn_Add("caption_score", GV_CaptionScore, SV_CaptionScore);
  Variable_BuiltIn_Add("caption_lives", GV_CaptionLives, SV_CaptionLives);
  Variable_BuiltIn_Add("caption_health", GV_CaptionHealth, SV_CaptionHealth);
  // Fifteen rows with a getter only, up to secure_mode: frame rates, clock and calendar, and the
  // event being run.
  Variable_BuiltIn_Add("fps", GV_Fps, nullptr);
  Variable_BuiltIn_Add("fps_real", GV_FpsReal, nullptr);
  Variable_BuiltIn_Add("current_time", GV_CurrentTime, nullptr);
  Variable_BuiltIn_Add("current_year", GV_CurrentYear, nullptr);
  Variable_BuiltIn_Add("current_month", GV_CurrentMonth, nullptr);
  Variable_BuiltIn_Add("current_day", GV_CurrentDay, nullptr);
  Variable_BuiltIn_Add("current_weekday", GV_CurrentWeekday, nullptr);
  Variable_BuiltIn_Add("current_hour", GV_CurrentHour, nullptr);
  Variable_BuiltIn_Add("current_minute", GV_CurrentMinute, nullptr);
  Variable_BuiltIn_Add("current_second", GV_CurrentSecond, nullptr);
  Variable_BuiltIn_Add("event_type", GV_EventType, nullptr);
  Variable_BuiltIn_Add("event_number", GV_EventNumber, nullptr);
  Variable_BuiltIn_Add("event_object", GV_EventObject, nullptr);
  Variable_BuiltIn_Add("event_action", GV_EventAction, nullptr);
  Variable_BuiltIn_Add("secure_mode", GV_SecureMode, nullptr);
  // Both error rows have setters, so a script can write the error state as well as read it.
  Variable_BuiltIn_Add("error_occurred", GV_ErrorOccurred, SV_ErrorOccurred);
  Variable_BuiltIn_Add("error_last", GV_ErrorLast, SV_ErrorLast);
  Variable_BuiltIn_Add("application_surface", GV_ApplicationSurface, nullptr);
  Variable_BuiltIn_Add("font_texture_page_size", GV_FontTexturePageSize, SV_FontTexturePageSize);
  // Stays last. A row added after this call would get an id that depends on how many platform rows
  // there are.
  Variable_BuiltIn_AddPlatformVariables();
}

// The one entry point for filling the table. The functions it calls do not check whether earlier
// rows are present, so the layout of instance rows, mark, global rows and platform rows rests on
// the order of these calls.
void Variable_BuiltIn_Init() {
  // Has to come before the first Add; further down it would act on the rows just registered. Being
  // here, it also precedes the refill when this function is called again.
  Variable_BuiltIn_Free();
  Variable_BuiltIn_AddInstanceVariables();
  Variable_BuiltIn_AddGlobalVariables();
}
