-- The level select's background in LOVE: a 128x148 tile (the size of the game's cube
-- pattern) repeated over the whole window, moved 0.2 px right and 0.1 px down every
-- frame and drawn with linear filtering, so that every pixel changes every frame, as the
-- game's drifting "Cubes" layer does. LOVE draws it straight into the back buffer as one
-- repeating quad: the least an engine can do for this picture each frame.
--
--   love bench/love_drift_window
local period = 1 / 60
local tile, quad

function love.load()
  local data = love.image.newImageData(128, 148)
  data:mapPixel(function(x, y)
    -- Three shades of an isometric cube face, so the filter blends real edges.
    local face = ((x + math.floor(y / 2)) % 64 < 32) and 1 or ((y % 74 < 37) and 2 or 3)
    local v = ({0.55, 0.7, 0.85})[face]
    return v, v, v, 1
  end)
  tile = love.graphics.newImage(data)
  tile:setFilter("linear", "linear")
  tile:setWrap("repeat", "repeat")
  quad = love.graphics.newQuad(0, 0, 1280 + 128, 720 + 148, 128, 148)
end

function love.run()
  love.load()
  local next = love.timer.getTime()
  local x, y = 0, 0
  return function()
    love.event.pump()
    for name in love.event.poll() do
      if name == "quit" then return 0 end
    end
    x, y = (x + 0.2) % 128, (y + 0.1) % 148
    love.graphics.clear(0, 0, 0, 1)
    love.graphics.draw(tile, quad, x - 128, y - 148)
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
