// Particles: small short-lived images moved and faded by the runner without instances.
// A particle type describes how particles look and behave; a particle system holds live
// particles and emitters and is updated and drawn as a whole; an emitter makes particles
// of a type in a region, once (burst) or every step (stream).
//
// Types and systems live in two tables whose indices never move (a freed slot is null and
// taken by the next creation). Every operation on a missing type, system or emitter does
// nothing and answers 0, false or -1. In games with layers a system is drawn through a
// particle element of a room layer (rebuilt at every room start); in games without them
// the room's draw pass draws systems by depth between its instances.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

class CRoom;

// The 14 built-in shapes (also the pt_shape_* constants).
constexpr int32_t kParticleShapeCount = 14;

// A value a particle starts with somewhere in [min, max], changes by `increment` each
// step and swings by up to `wiggle` around.
struct ParticleRange {
  float min = 0, max = 0, increment = 0, wiggle = 0;
};

struct CParticleType {
  int32_t sprite = -1;  // -1: the built-in shape
  bool animate = true, stretch = false, random = false;
  int32_t shape = 0;
  ParticleRange size{1, 1, 0, 0};
  float xscale = 1, yscale = 1;
  int32_t lifeMin = 100, lifeMax = 100;
  int32_t deathType = 0, deathNumber = 0;  // a negative number is a chance of 1 in |n|
  int32_t stepType = 0, stepNumber = 0;
  ParticleRange speed;      // pixels per step
  ParticleRange direction;  // degrees, counter-clockwise, 0 right
  float gravityAmount = 0, gravityDirection = 270;
  ParticleRange orientation;  // degrees
  bool orientationRelative = false;
  // 0 one colour, 1 two over life, 2 three over life, 3 random RGB, 4 random HSV, 5 random mix
  int32_t colourMode = 0;
  // Modes 0-2: c1, c2, c3; mode 5: c1, c2; mode 3: red, green, blue min/max pairs; mode 4:
  // hue, saturation, value min/max pairs.
  int32_t colour[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
  float alpha1 = 1, alpha2 = 1, alpha3 = 1;
  bool additive = false;
};

struct CParticle {
  bool alive = false;
  int32_t type = 0;
  int32_t age = 0, life = 0;
  float x = 0, y = 0, xprevious = 0, yprevious = 0;
  float speed = 0, direction = 0, orientation = 0;
  uint32_t colour = 0;  // 0xBBGGRR
  float alpha = 0, size = 0;
  int32_t frameStart = 0;
  int32_t seed = 0;  // shifts the wiggle phases
};

struct CParticleEmitter {
  bool alive = false;
  int32_t streamNumber = 0;  // 0: no stream
  float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  int32_t distribution = 0;  // 0 linear, 1 gaussian, 2 inverse gaussian
  int32_t shape = 0;         // 0 rectangle, 1 ellipse, 2 diamond, 3 line
  int32_t streamType = 0;
};

struct CParticleSystem {
  std::vector<CParticle> particles;  // live ones in creation order
  std::vector<CParticleEmitter> emitters;  // a dead emitter's slot is reused
  bool oldToNew = true;  // draw order: oldest first
  float depth = 0;
  float x = 0, y = 0;    // added to every particle when drawn
  bool automaticUpdate = true, automaticDraw = true;
  int32_t layerElement = -1;  // its particle layer element (games with layers); -1 none
  bool destroyAtRoomEnd = false;
};

// ---- life cycle -------------------------------------------------------------------------
void Particle_ClearAll();        // pre-initialisation: every type and system freed
// Runner start: the built-in shapes' textures (needs the device), made when the first
// particle drawn with a built-in shape needs them.
void Particle_CreateTextures();
bool Particle_ShapeTexturesMade();  // made (after Particle_CreateTextures and a first draw)
void Particle_InitShapes();      // after the resource chunks: the data file's shape images
void Particle_Shutdown();        // every system, type and texture freed
int32_t ParticleSystem_CountLoaded();
int32_t ParticleType_CountLoaded();
int32_t ParticleEmitter_CountLoaded();  // live emitters of every system

// ---- types ------------------------------------------------------------------------------
int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t t);
bool ParticleType_Exists(int32_t t);
CParticleType* ParticleType_Get(int32_t t);  // null when missing
void ParticleType_Clear(int32_t t);
void ParticleType_FreeAll();
void ParticleType_Shape(int32_t t, int32_t shape);
void ParticleType_Sprite(int32_t t, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_Size(int32_t t, float min, float max, float increment, float wiggle);
void ParticleType_Scale(int32_t t, float x, float y);
void ParticleType_Life(int32_t t, int32_t min, int32_t max);
void ParticleType_Speed(int32_t t, float min, float max, float increment, float wiggle);
void ParticleType_Direction(int32_t t, float min, float max, float increment, float wiggle);
void ParticleType_Gravity(int32_t t, float amount, float direction);
void ParticleType_Orientation(int32_t t, float min, float max, float increment, float wiggle, bool relative);
void ParticleType_Step(int32_t t, int32_t number, int32_t type);
void ParticleType_Death(int32_t t, int32_t number, int32_t type);
void ParticleType_Colour1(int32_t t, int32_t c1);
void ParticleType_Colour2(int32_t t, int32_t c1, int32_t c2);
void ParticleType_Colour3(int32_t t, int32_t c1, int32_t c2, int32_t c3);
void ParticleType_ColourRGB(int32_t t, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                            int32_t bmax);
void ParticleType_ColourHSV(int32_t t, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                            int32_t vmax);
void ParticleType_ColourMix(int32_t t, int32_t c1, int32_t c2);
void ParticleType_Alpha1(int32_t t, float a);
void ParticleType_Alpha2(int32_t t, float a1, float a2);
void ParticleType_Alpha3(int32_t t, float a1, float a2, float a3);
void ParticleType_Blend(int32_t t, bool additive);

// ---- systems ----------------------------------------------------------------------------
// `layer` is a layer id of the layer target room or -1 (games with layers); the index, or
// -1 when the layer is missing or the element could not be added.
int32_t ParticleSystem_Create(int32_t layer, bool persistent);
void ParticleSystem_Destroy(int32_t s);
bool ParticleSystem_Exists(int32_t s);
CParticleSystem* ParticleSystem_Get(int32_t s);  // null when missing
int32_t ParticleSystem_TableSize();              // slots, empty ones included
void ParticleSystem_Reset(int32_t s);
void ParticleSystem_ClearParticles(int32_t s);
int32_t ParticleSystem_ParticleCount(int32_t s);
void ParticleSystem_SetDrawOrder(int32_t s, bool oldToNew);
void ParticleSystem_SetPosition(int32_t s, float x, float y);
void ParticleSystem_SetAutomaticUpdate(int32_t s, bool on);
void ParticleSystem_SetAutomaticDraw(int32_t s, bool on);
// Sets the depth; in games with layers the system's element moves to a layer of that
// depth when the pending changes are applied (ParticleSystem_MoveToDepthLayer).
void ParticleSystem_SetDepth(int32_t s, float depth);
void ParticleSystem_MoveToDepthLayer(int32_t s);
void ParticleSystem_SetLayer(int32_t s, int32_t layer);
int32_t ParticleSystem_GetLayer(int32_t s);
void ParticleSystem_CreateParticles(int32_t s, float x, float y, int32_t type, int32_t n);
void ParticleSystem_CreateParticlesColour(int32_t s, float x, float y, int32_t type, uint32_t colour, int32_t n);
// One step: ageing and spawning, motion, size/colour/alpha, emitter streams.
void ParticleSystem_Update(int32_t s);
void ParticleSystem_UpdateAll();  // every system with automatic update, in index order
void ParticleSystem_FreeAll();
// Room end and start in games with layers: a system's element leaves with the room (a
// non-persistent layer system is destroyed); at the next start it joins the layer of the
// same name, else an automatic layer of its depth.
void ParticleSystem_RoomEnd();
void ParticleSystem_RoomStart(CRoom* room);

// ---- drawing (particle_draw.cpp) ----------------------------------------------------------------
void ParticleSystem_DrawIt(int32_t s);
void ParticleSystem_DrawIfAutomatic(int32_t s);  // a particle layer element's draw
// Games without layers: the systems with automatic draw within 0.01 of `depth`.
void ParticleSystem_DrawAtDepth(float depth);
float ParticleSystem_GetMaxDepth();          // -1e9 when none draws automatically
float ParticleSystem_GetNextDepth(float d);  // the highest such depth below d; -1e9 when none

// ---- emitters -----------------------------------------------------------------------------
int32_t ParticleEmitter_Create(int32_t s);
void ParticleEmitter_Destroy(int32_t s, int32_t e);
void ParticleEmitter_DestroyAll(int32_t s);
bool ParticleEmitter_Exists(int32_t s, int32_t e);
void ParticleEmitter_Clear(int32_t s, int32_t e);
void ParticleEmitter_Region(int32_t s, int32_t e, float xmin, float xmax, float ymin, float ymax, int32_t shape,
                            int32_t distribution);
void ParticleEmitter_Stream(int32_t s, int32_t e, int32_t type, int32_t number);
void ParticleEmitter_Burst(int32_t s, int32_t e, int32_t type, int32_t number);

// A value of the distribution in [a, b] (0 linear, 1 gaussian, 2 inverse gaussian).
float Particle_RandomByDistribution(float a, float b, int32_t distribution);

// ---- the built-in effects (particle_effects.cpp) ------------------------------------------------
// Kinds 0..11 (the ef_* constants), sizes 0 small, 2 large, any other medium.
void Effect_Create(bool above, int32_t kind, float x, float y, int32_t size, uint32_t colour);
void Effect_Clear();  // both effect systems' particles; also at every room start
float Effect_SpeedFactor();
void Effect_ForgetTypes();    // the types were freed: the next effect makes them again
void Effect_ForgetSystems();  // the systems were freed
// The effect systems' indices (-1 until the first effect).
int32_t Effect_SystemBelow();
int32_t Effect_SystemAbove();

// ---- builtins (particle_builtins.cpp) -----------------------------------------------------------
void InitParticleFunctions();
