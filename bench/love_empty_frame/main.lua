-- The changing empty frame in LOVE: every frame the window is cleared to another colour
-- and presented, so the whole picture travels to the window each time. Prints the
-- median frame time and the mean CPU time a frame (all threads) in milliseconds (and
-- writes both to the file named by the first argument after the folder, when given).
--
--   love bench/love_empty_frame [report-file] [frames=300] [width=1280] [height=720]
local report = arg[2]
local frames = tonumber(arg[3] or "") or 300
local width = tonumber(arg[4] or "") or 1280
local height = tonumber(arg[5] or "") or 720
if report == "-" then report = nil end

function love.run()
  if width ~= 1280 or height ~= 720 then love.window.setMode(width, height, {vsync = 0}) end
  local times = {}
  local cpu0
  for f = 1, frames + 5 do
    if f == 6 then cpu0 = os.clock() end
    local t0 = love.timer.getTime()
    love.event.pump()
    for _ in love.event.poll() do end
    if f % 2 == 1 then
      love.graphics.clear(0x20 / 255, 0x30 / 255, 0x40 / 255, 1)
    else
      love.graphics.clear(0x40 / 255, 0x40 / 255, 0x40 / 255, 1)
    end
    love.graphics.present()
    local t1 = love.timer.getTime()
    if f > 5 then times[#times + 1] = (t1 - t0) * 1000 end
  end
  -- os.clock is the process's CPU time, every thread's (the renderer's included).
  local cpu = (os.clock() - cpu0) * 1000 / frames
  table.sort(times)
  local median = times[math.floor(#times / 2) + 1]
  local line = string.format("%.3f %.3f", median, cpu)
  print("love changing empty frame " .. width .. "x" .. height .. ": " .. string.format("%.3f", median) ..
        " ms/frame, CPU " .. string.format("%.3f", cpu) .. " ms/frame")
  if report then
    local f = io.open(report, "w")
    if f then f:write(line, "\n") f:close() end
  end
  return function() return 0 end
end
