-- The yardstick's window: the size the game opens with.
function love.conf(t)
  t.window.width = 1280
  t.window.height = 720
  t.window.vsync = 1
end
