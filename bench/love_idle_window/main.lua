-- An idle window in LOVE: every frame the events are read, the window is cleared to one
-- colour and presented, and the rest of the 1/60 s is slept away. What any game costs
-- before it draws anything; bench/screens_cpu.py measures it beside the game.
--
--   love bench/love_idle_window
local period = 1 / 60

function love.run()
  local next = love.timer.getTime()
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 0 end
    end
    love.graphics.clear(0x20 / 255, 0x30 / 255, 0x40 / 255, 1)
    love.graphics.present()
    next = next + period
    local now = love.timer.getTime()
    if next > now then
      love.timer.sleep(next - now)
    else
      next = now
    end
  end
end
