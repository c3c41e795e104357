-- The changing empty frame's yardstick: a 1280x720 window (or the size given on the
-- command line), no vsync, nothing but graphics.
function love.conf(t)
  t.identity = "vx_empty_frame"
  t.window.title = "empty frame"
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
