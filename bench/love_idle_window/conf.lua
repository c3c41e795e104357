-- The idle window's yardstick: a 1280x720 window that draws nothing new, paced to 60
-- frames a second by the clock (a virtual X server has no vertical blank to wait on).
function love.conf(t)
  t.identity = "vx_idle_window"
  t.window.title = "idle window"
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
