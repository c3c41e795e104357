-- The drifting background's yardstick: a 1280x720 window whose whole area is a tiled
-- picture that moves by a fraction of a pixel every frame, drawn with linear filtering,
-- paced to 60 frames a second. bench/screens_cpu.py measures it beside the game.
function love.conf(t)
  t.identity = "vx_drift_window"
  t.window.title = "drift window"
  t.window.width = 1280
  t.window.height = 720
  t.window.vsync = 0
  t.modules.audio = false
  t.modules.sound = false
  t.modules.joystick = false
  t.modules.physics = false
  t.modules.touch = false
  t.modules.video = false
end
