#!/usr/bin/env python3
"""The game's title sequence in a real X window (a private Xvfb, the game's 1280x720 window,
Mesa's software renderer): the CPU each room visit takes, as a share of one core (every
thread, the renderer's included), and the game's peak resident memory.

    bench/title_cpu.py [--seconds S] [--seed N ...] [--env NAME=VALUE ...] BUILD_FOLDER

The title sequence plays rooms chosen from the game's seeded list, which start-up fills
from the clock. With --seed the run is made repeatable: the game starts under gdb, whose
breakpoint on the runner's `Random_Randomize` seeds the generator with N instead, and gdb
lets go of the game at once. Several seeds run one after another. A room's share counts
from its "STARTING ROOM" line to the next; the first second of each visit is left out
(the room's set-up). The load average is printed before and after: the machine may be
shared, so compare only figures of one run.
"""
import argparse
import os
import re
import subprocess
import tempfile
import threading
import time

from xwindow import cpu_seconds, peak_mb, start_xvfb, stop
from xwindow import process_of as game_pid


def run(folder, seconds, seed, env_extra):
    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp()
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER='x11', SDL_AUDIODRIVER='dummy', XDG_DATA_HOME=home)
    env.update(env_extra)
    exe = os.path.realpath(os.path.join(folder, 'glimmerfold'))
    cmd = [exe]
    if seed is not None:
        cmd = ['gdb', '-q', '-batch', '-ex', 'break Random_Randomize', '-ex', 'run', '-ex',
               'return (unsigned)Random_SetSeed(%d)' % seed, '-ex', 'detach', '--args', exe]
    proc = subprocess.Popen(cmd, cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    t0 = time.time()
    rooms = []

    def read():
        for line in proc.stdout:
            m = re.search(r'STARTING ROOM: (\S+)', line)
            if m:
                rooms.append((time.time() - t0, m.group(1)))

    threading.Thread(target=read, daemon=True).start()
    pid = game_pid(exe, display)
    samples, peak = [], 0
    try:
        while pid and time.time() - t0 < seconds:
            samples.append((time.time() - t0, cpu_seconds(pid)))
            peak = max(peak, peak_mb(pid))
            time.sleep(0.25)
    except OSError:
        pass
    stop(proc, pid)
    xvfb.terminate()

    def share(a, b):
        s = [x for x in samples if a <= x[0] <= b]
        return 100 * (s[-1][1] - s[0][1]) / (s[-1][0] - s[0][0]) if len(s) > 1 else None

    table = []
    ends = rooms[1:] + [(samples[-1][0] if samples else 0, 'end')]
    for (start, name), (end, _) in zip(rooms, ends):
        table.append((name, start, end, share(start + 1, end)))
    overall = share(rooms[0][0], samples[-1][0]) if rooms and samples else None
    return table, peak, overall


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('folder')
    p.add_argument('--seconds', type=float, default=75)
    p.add_argument('--seed', type=int, action='append')
    p.add_argument('--env', action='append', default=[])
    a = p.parse_args()
    env_extra = dict(e.split('=', 1) for e in a.env)
    print('load average before: %.2f %.2f %.2f' % os.getloadavg())
    worst = (0, '')
    for seed in a.seed or [None]:
        table, peak, overall = run(a.folder, a.seconds, seed, env_extra)
        print('seed %s: peak %d MB, %s of a core from the first room on' %
              (seed, peak, '%.1f %%' % overall if overall is not None else '-'))
        for name, start, end, s in table:
            shown = '%5.1f %%' % s if s is not None else '   -'
            print('  %-20s %6.1f-%6.1f s  %s' % (name, start, end, shown))
            if s is not None and end - start > 3 and s > worst[0]:
                worst = (s, '%s (seed %s)' % (name, seed))
    print('highest visit of 3 s or more: %.1f %% %s' % worst)
    print('load average after: %.2f %.2f %.2f' % os.getloadavg())


if __name__ == '__main__':
    main()
