#!/usr/bin/env python3
"""Each level of the game at each difficulty step in a real X window (a private Xvfb of
1920x1080, the game's 1280x720 window at 60 frames a second, Mesa's software renderer): the
share of one core the game takes there (every thread, the renderer's included) and its
peak resident memory; then an idle LOVE window paced to 60 frames a second
(bench/love_idle_window), the yardstick, measured the same way in the same run.

    bench/levels_cpu.py [--level NAME ...] [--step N ...] [--seconds S] [--settle S]
                        [--env NAME=VALUE ...] [--against OTHER_BUILD] BUILD_FOLDER

The levels are played by the title sequence, which plays a level for 12 s under its title
card and goes on to the next. Two environment variables the game's automatic play-through
reads fix what it plays: VX_TITLE_LEVEL names one level (its room's name, "CheckerShadow"
or "rm_CheckerShadow"), and VX_TITLE_STEP the difficulty step of each visit, one step alone
("3"), or a list taken in turn, one visit each ("1,2,3,4,5"). One game runs per level and
plays the steps asked for one after another; each visit is measured over S seconds
(default 8) after a settling time (default 1.5 s, the room's set-up and the fade-in of what
the step adds) counted from its room's "STARTING ROOM" line. The peak is the process's
since it started (the title and start screens included). Without --level every level of
the play-through's tour is measured, without --step every step (about 18 minutes in all).

The load average is printed before and after: the machine may be shared, so compare only
figures of one run. On a busy machine single runs swing by a fifth; --against OTHER_BUILD
plays the same level in a second build at the same time (each in its own Xvfb), so that
both see the same load, and prints the two rows one under the other.
"""
import argparse
import os
import re
import subprocess
import threading
import time

from xwindow import Xvfb, cpu_seconds, peak_mb, resident_mb, start_game, stop

# The play-through's tour, by room name.
LEVELS = ['ColoredShadows', 'Ebbinghaus', 'Ponzo', 'HermannGrid', 'MullerLyer', 'TIllusion',
          'AnomalousMotion', 'Zollner', 'IllusoryContour', 'Poggendorff', 'Watercolor', 'FlashLag',
          'Cornsweet', 'CheckerShadow', 'Jastrow', 'Ehrenstein', 'CafeWall', 'Munker']
VISIT_SECONDS = 12.0


class Rooms:
    """The game's "STARTING ROOM" lines, each with the time it was read."""

    def __init__(self, stream):
        self.starts = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            m = re.search(r'STARTING ROOM: (\S+)', line)
            if m:
                with self.cond:
                    self.starts.append((time.time(), m.group(1)))
                    self.cond.notify_all()

    def wait(self, count, timeout):
        """The time and room of the count-th start (0 on); None at the timeout."""
        end = time.time() + timeout
        with self.cond:
            while len(self.starts) <= count:
                left = end - time.time()
                if left <= 0:
                    return None
                self.cond.wait(left)
            return self.starts[count]


def measure(pid, start, seconds):
    time.sleep(max(0.0, start - time.time()))
    t0, c0 = time.time(), cpu_seconds(pid)
    time.sleep(seconds)
    t1, c1 = time.time(), cpu_seconds(pid)
    return 100 * (c1 - c0) / (t1 - t0)


def play_level(folder, display, level, steps, a, env_extra):
    proc, pid, window = start_game(folder, display, env_extra, VX_TITLE_LEVEL=level,
                                   VX_TITLE_STEP=','.join(str(s) for s in steps))
    rooms = Rooms(proc.stdout)
    results = []
    try:
        first = rooms.wait(0, 30)
        if not first:
            raise SystemExit('the game started no room')
        time.sleep(2.0)
        window.key('Escape')        # past the start screen into the title sequence
        seen = 1
        for step in steps:
            # The next start of the level's room.
            while True:
                start = rooms.wait(seen, 40)
                if not start:
                    raise SystemExit('%s: the title sequence did not reach the level' % level)
                seen += 1
                if start[1] == level:
                    break
            seconds = min(a.seconds, VISIT_SECONDS - a.settle - 0.5)
            share = measure(pid, start[0] + a.settle, seconds)
            results.append((step, share, max(resident_mb(pid), peak_mb(pid))))
    finally:
        stop(proc, pid)
    return results


def idle_love(display, a):
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER='dummy')
    here = os.path.dirname(os.path.abspath(__file__))
    proc = subprocess.Popen(['love', os.path.join(here, 'love_idle_window')], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        share = measure(proc.pid, time.time() + a.settle, a.seconds)
        return share, peak_mb(proc.pid)
    finally:
        stop(proc, proc.pid)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('folder')
    p.add_argument('--level', action='append', default=[], help='a room name as in the list above (repeatable)')
    p.add_argument('--step', action='append', type=int, default=[], choices=range(1, 6))
    p.add_argument('--seconds', type=float, default=8)
    p.add_argument('--settle', type=float, default=1.5)
    p.add_argument('--env', action='append', default=[])
    p.add_argument('--against', metavar='OTHER_BUILD', help='measure this build too, at the same time')
    a = p.parse_args()
    env_extra = dict(e.split('=', 1) for e in a.env)
    levels = [l[3:] if l.startswith('rm_') else l for l in a.level] or LEVELS
    steps = a.step or [1, 2, 3, 4, 5]
    print('load average before: %.2f %.2f %.2f' % os.getloadavg())
    print('%-20s %s   peak MB' % ('level', ' '.join('  step %d' % s for s in steps)))
    folders = [a.folder] + ([a.against] if a.against else [])
    for level in levels:
        results = [None] * len(folders)

        def play(k):
            with Xvfb() as x:
                results[k] = play_level(folders[k], x.display, level, steps, a, env_extra)

        threads = [threading.Thread(target=play, args=(k,)) for k in range(len(folders))]
        for t in threads:
            t.start()
            time.sleep(1.0)
        for t in threads:
            t.join()
        for k, rows in enumerate(results):
            shares = {s: share for s, share, _ in rows or []}
            name = level if len(folders) == 1 else '%s (%s)' % (level, 'A' if k == 0 else 'B')
            print('%-20s %s   %7d' % (name, ' '.join('%6.1f %%' % shares[s] if s in shares else '     -  '
                                                        for s in steps), max((r[2] for r in rows or []), default=0)),
                  flush=True)
    if a.against:
        print('A: %s  B: %s' % (a.folder, a.against))
    with Xvfb() as x:
        share, peak = idle_love(x.display, a)
    print('%-20s %6.1f %% of a core, peak %d MB' % ('idle LOVE window', share, peak))
    print('load average after: %.2f %.2f %.2f' % os.getloadavg())


if __name__ == '__main__':
    main()
