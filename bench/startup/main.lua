-- The yardstick for bench/startup/startup_vs_love.py: LÖVE opening an empty window of the
-- game's size (conf.lua). It prints one line once the window is open and the game loaded;
-- the driver stops it there and takes the CPU time it used.
function love.load()
  io.stdout:write("loaded\n")
  io.stdout:flush()
end
