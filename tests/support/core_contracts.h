// Every contract the core asks of the layers above, taken together so a test can put all
// of them back as they were: tests that run start-up code (which fills many of them) or
// stand in instances, objects and errors save them first and reinstall them afterwards.
#pragma once

#include "core/collector.h"
#include "core/collision_tree.h"
#include "core/debugger_hooks.h"
#include "core/dialog_hooks.h"
#include "core/extension_functions.h"
#include "core/file_reads.h"
#include "core/instance_storage.h"
#include "core/loaded_game.h"
#include "core/object_table.h"
#include "core/physics_bodies.h"
#include "core/running_code.h"
#include "core/scene_names.h"
#include "core/script_objects.h"
#include "core/shell_hooks.h"
#include "core/skeleton_states.h"
#include "core/sprite_lookup.h"

struct CoreContracts {
  InstanceStorage instances;
  ObjectTable objects;
  SceneNames names;
  CollisionTree collision;
  SpriteLookup sprites;
  LoadedGame game;
  RunningCode interpreter;
  ScriptObjects scriptObjects;
  Collector collector;
  ExtensionFunctions extensions;
  DebuggerHooks debugger;
  PhysicsBodies physics;
  SkeletonStates skeletons;
  FileReads files;
  DialogHooks dialogs;
  ShellHooks shell;

  // The live contracts.
  static CoreContracts Live() {
    return {g_InstanceStorage, g_ObjectTable,   g_SceneNames,  g_CollisionTree,      g_SpriteLookup, g_LoadedGame,
            g_RunningCode,     g_ScriptObjects, g_Collector,   g_ExtensionFunctions, g_DebuggerHooks, g_PhysicsBodies,
            g_SkeletonStates,  g_FileReads,     g_DialogHooks, g_ShellHooks};
  }
  // What the core alone has.
  static CoreContracts Defaults() {
    return {InstanceStorage_Default(), ObjectTable_Default(),   SceneNames_Default(),
            CollisionTree_Default(),   SpriteLookup_Default(),  LoadedGame_Default(),
            RunningCode_Default(),     ScriptObjects_Default(), Collector_Default(),
            ExtensionFunctions_Default(), DebuggerHooks_Default(), PhysicsBodies_Default(),
            SkeletonStates_Default(),  FileReads_Default(),     DialogHooks_Default(),
            ShellHooks_Default()};
  }
  // Makes these the live contracts.
  void Install() const {
    InstanceStorage_Set(instances);
    ObjectTable_Set(objects);
    SceneNames_Set(names);
    CollisionTree_Set(collision);
    SpriteLookup_Set(sprites);
    LoadedGame_Set(game);
    RunningCode_Set(interpreter);
    ScriptObjects_Set(scriptObjects);
    Collector_Set(collector);
    ExtensionFunctions_Set(extensions);
    DebuggerHooks_Set(debugger);
    PhysicsBodies_Set(physics);
    SkeletonStates_Set(skeletons);
    FileReads_Set(files);
    DialogHooks_Set(dialogs);
    ShellHooks_Set(shell);
  }
};
