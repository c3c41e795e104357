#!/usr/bin/env python3
"""Every screen of the game in a real X window (a private Xvfb of 1920x1080, the game's
1280x720 window at 60 frames a second, Mesa's software renderer), reached as a player
reaches it, with real mouse and key input from a fresh save: the share of one core the
game takes on each (every thread, the renderer's included) and its peak resident memory
there; then two LOVE windows paced to 60 frames a second, the yardsticks, measured the same
way in the same run: an idle one (bench/love_idle_window: what any game costs before it
draws), and one whose whole area is a tiled picture drifting by a fraction of a pixel a frame
with linear filtering (bench/love_drift_window: the least the level select's and the credits'
drifting background can cost, since every pixel changes every frame). LOVE runs as it comes,
with Mesa's own choice of raster threads.

    bench/screens_cpu.py [--seconds S] [--settle S] [--runs N] [--only NAME ...] [--fill N]
                         [--env NAME=VALUE ...] [--smaps FILE] BUILD_FOLDER

Each screen is measured over S seconds (default 10) after a settling time (default 1 s)
counted from its room's "STARTING ROOM" line or from the click that opens it, whichever
comes later (the settings and the credits lie in the level select's room).
The peak counts from the click that leaves for the screen (the kernel's peak is reset
then), so it includes what the way there allocates. The load average is printed before
and after: the machine may be shared, so compare only figures of one run. With --runs
the walk is repeated and each figure is shown as the range of the runs.

The title sequence plays levels under its title card, 12 s each, the first one flash-lag or
Cornsweet with one difficulty step of 3 to 5 on, all chosen from the game's seeded list,
which start-up fills from the clock: its row is measured in the first level, from that
level's room start, and named after it ("title sequence (FlashLag)"), so that each row
always measures the same level (its step still varies from run to run).

The walk: the start screen, skipped with Escape; the title sequence; a click on it opens
the tutorial (Primer) on a fresh save; its back button, the level select; the settings
(where the unlock-all toggle opens every level), the key map and the credits, each left by
its back button; then Mueller-Lyer, the checker shadow (a lightness level), the
anomalous motion (a motion level), the Hermann grid, and from the level select's other
side the Cornsweet and the cafe wall, each opened from the level select.
"""
import argparse
import os
import re
import subprocess
import threading
import time

from xwindow import Xvfb, cpu_seconds, peak_mb, reset_peak, resident_mb, start_game, stop

BACK = (1237, 37)          # the back button of every screen but the level select
SETTINGS = (1010, 110)     # the level select's buttons
KEY_MAP = (1100, 110)
CREDITS = (1100, 200)
UNLOCK_ALL = (1040, 650)   # the settings' toggle that opens every level
TITLE_PLAY = (640, 360)
A_B_SIDE = (343, 588)      # the level select's toggle between its two sides

# (name, how to get there, the room expected, ANY for whichever room comes next, or None
#  when the room does not change, what to do after measuring)
ANY = '*'
WALK = [
    ('title sequence', ('key', 'Escape'), ANY, None),
    ('tutorial (Primer)', ('click', TITLE_PLAY), 'Primer', None),
    ('level select', ('click', BACK), 'LevelSelect', None),
    ('settings', ('click', SETTINGS), None, ('click', UNLOCK_ALL)),
    ('key map', ('click', BACK, KEY_MAP), 'KeyMap', None),
    ('credits', ('click', BACK, CREDITS), 'LevelSelect', None),
    ('Mueller-Lyer', ('click', BACK, (510, 230)), 'MullerLyer', None),
    ('checker shadow', ('click', BACK, (840, 230)), 'CheckerShadow', None),
    ('anomalous motion', ('click', BACK, (1005, 316)), 'AnomalousMotion', None),
    ('Hermann grid', ('click', BACK, (510, 397)), 'HermannGrid', None),
    # The level select's other side, through its toggle; the back button returns to it.
    ('Cornsweet', ('click', BACK, A_B_SIDE, (675, 110)), 'Cornsweet', None),
    ('cafe wall', ('click', BACK, (675, 605)), 'CafeWall', None),
]


class Log:
    """The game's output: the rooms it starts, with the time of each."""

    def __init__(self, stream):
        self.rooms = []
        self.lines = []
        self.fill = []   # (time, [shaded, cleared, copied, flipped, depth cleared])
        self.frames = []  # the times of the keeper's lines, one every N frames
        self.lock = threading.Lock()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            with self.lock:
                self.lines.append(line)
                f = re.search(r'GPU fill per frame \(windows\): shaded (\S+) cleared (\S+) copied (\S+) '
                              r'flipped (\S+) depth cleared (\S+)', line)
                if f:
                    self.fill.append((time.time(), [float(v) for v in f.groups()]))
                if 'GPU keep:' in line:
                    self.frames.append(time.time())
                m = re.search(r'STARTING ROOM: (\S+)', line)
                if m:
                    self.rooms.append((time.time(), m.group(1)))

    def fill_between(self, t0, t1):
        """The mean a frame of the fill lines printed from t0 to t1, or None. A frame
        shown from a kept picture that changed nothing on the screen is not presented, and
        its fill is counted only in the line of the next frame presented: the frames are
        counted from the keeper's lines, printed every N frames presented or not."""
        with self.lock:
            rows = [v for t, v in self.fill if t0 <= t <= t1]
            frames = len([t for t in self.frames if t0 <= t <= t1])
        if not rows:
            return [0.0] * 5 if frames else None
        n = max(len(rows), frames)
        return [sum(c) / n for c in zip(*rows)]

    def room_count(self):
        with self.lock:
            return len(self.rooms)

    def wait_room(self, name, after, timeout=10.0):
        """When the room `name` started after the first `after` rooms, and the last room
        started, once it is `name` or the time is out."""
        end = time.time() + timeout
        while True:
            with self.lock:
                for t, room in self.rooms[after:]:
                    if room == name or name == ANY:
                        return t, room
                last = self.rooms[-1] if len(self.rooms) > after else (time.time(), '-')
            if time.time() > end:
                return last
            time.sleep(0.05)


def act(window, step):
    """A step: ('key', NAME) or ('click', POINT, ...) with a short pause between clicks,
    each click a screen's button that must have slid in first. The time of the last."""
    kind, *args = step
    for i, a in enumerate(args):
        if i:
            time.sleep(2.0)
        last = time.time()
        if kind == 'key':
            window.key(a)
        else:
            window.click(*a)
    return last


def measure(pid, start, seconds):
    """CPU share (% of a core) over `seconds` from the time `start` on, and the largest
    resident size seen meanwhile."""
    time.sleep(max(0.0, start - time.time()))
    t0, c0, m0 = time.time(), cpu_seconds(pid), time.monotonic()
    rss = 0
    while time.time() - t0 < seconds:
        rss = max(rss, resident_mb(pid))
        time.sleep(0.1)
    t1, c1, m1 = time.time(), cpu_seconds(pid), time.monotonic()
    return 100 * (c1 - c0) / (t1 - t0), rss, (t0, t1), (m0, m1)


def resident_by_owner(pid):
    """Resident kB of the process by what maps it: [heap], anonymous memory, each file
    (by its base name), [stack] and the like; the largest first."""
    owners, name = {}, None
    try:
        with open('/proc/%d/smaps' % pid) as f:
            for line in f:
                head = re.match(r'[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$', line)
                if head:
                    name = os.path.basename(head.group(1).strip()) or '[anonymous]'
                    if head.group(1).strip().startswith('['):
                        name = head.group(1).strip()
                elif line.startswith('Rss:') and name:
                    owners[name] = owners.get(name, 0) + int(line.split()[1])
    except OSError:
        return []
    return sorted(owners.items(), key=lambda o: -o[1])


def walk_game(folder, display, a, env_extra):
    proc, pid, window = start_game(folder, display, env_extra)
    log = Log(proc.stdout)
    results = []
    try:
        log.wait_room('Start', 0)
        time.sleep(2.0)
        for name, way, room, after in WALK:
            before = log.room_count()
            reset_peak(pid)
            opened, shown = act(window, way), '-'
            arrived = opened
            if room:
                arrived, shown = log.wait_room(room, before, 5.0)
                if room == ANY:
                    name = '%s (%s)' % (name, shown)
                elif shown != room:
                    # A click while the title sequence changes rooms can be lost: once more.
                    opened = act(window, way[:1] + way[-1:])
                    arrived, shown = log.wait_room(room, before)
                if room != ANY and shown != room:
                    print('  %s: expected %s, the game is in %s' % (name, room, shown))
            # A screen opened inside the room started on the way (the credits) settles
            # from its own click.
            arrived = max(arrived, opened)
            if a.only and name not in a.only and name.split(' (')[0] not in a.only:
                share, rss, fill = None, 0, None
                time.sleep(a.settle)
            else:
                share, rss, span, mono = measure(pid, arrived + a.settle, a.seconds)
                fill = log.fill_between(*span)
                with log.lock:
                    log.lines.append('BENCH SPAN %s: monotonic %.3f %.3f\n' % ((name,) + mono))
            results.append((name, share, max(rss, peak_mb(pid)), fill))
            if a.smaps:
                with open(a.smaps, 'a') as f:
                    owners = resident_by_owner(pid)
                    f.write('%s: %.1f MB resident\n' % (name, sum(kb for _, kb in owners) / 1024))
                    f.writelines('  %-40s %7.1f MB\n' % (o, kb / 1024) for o, kb in owners if kb >= 512)
            if after:
                act(window, after)
                time.sleep(1.5)
    finally:
        stop(proc, pid)
        if a.log:
            with log.lock, open(a.log, 'w') as f:
                f.writelines(log.lines)
    return results


def walk_love(display, a, project):
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER='dummy')
    here = os.path.dirname(os.path.abspath(__file__))
    proc = subprocess.Popen(['love', os.path.join(here, project)], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        share, rss, _, _ = measure(proc.pid, time.time() + a.settle, a.seconds)
        return share, max(rss, peak_mb(proc.pid))
    finally:
        stop(proc, proc.pid)


def spread(values, fmt):
    values = [v for v in values if v is not None]
    if not values:
        return '-'
    lo, hi = min(values), max(values)
    return fmt % lo if fmt % lo == fmt % hi else (fmt % lo) + '-' + (fmt % hi).strip()


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('folder')
    p.add_argument('--seconds', type=float, default=10)
    p.add_argument('--settle', type=float, default=1)
    p.add_argument('--runs', type=int, default=1)
    p.add_argument('--only', action='append', default=[], help='measure only this screen (repeatable)')
    p.add_argument('--env', action='append', default=[])
    p.add_argument('--log', metavar='FILE',
                   help='write the game\'s output there, with each screen\'s span on the monotonic clock '
                        '(a profiler\'s record of the run, made with -k CLOCK_MONOTONIC, can be cut by it)')
    p.add_argument('--smaps', metavar='FILE',
                   help='append what holds the game\'s resident memory at the end of each screen measured '
                        '(by mapping: the heap, anonymous memory, each library), from /proc/PID/smaps')
    p.add_argument('--fill', type=int, default=0, metavar='N',
                   help='also count the full-window passes a frame (the game\'s VX_GPU_FILL_STATS=N); '
                        'its queries wait for the renderer, so the CPU figures of such a run are not comparable')
    a = p.parse_args()
    env_extra = dict(e.split('=', 1) for e in a.env)
    if a.fill:
        env_extra['VX_GPU_FILL_STATS'] = str(a.fill)
        env_extra['VX_DIAGNOSTICS'] = '1'   # where the runner's own log lines are shown
    print('load average before: %.2f %.2f %.2f' % os.getloadavg())
    game, love, drift = {}, [], []
    for _ in range(a.runs):
        with Xvfb() as x:
            for name, share, peak, fill in walk_game(a.folder, x.display, a, env_extra):
                game.setdefault(name, []).append((share, peak, fill))
        with Xvfb() as x:
            love.append(walk_love(x.display, a, 'love_idle_window'))
        with Xvfb() as x:
            drift.append(walk_love(x.display, a, 'love_drift_window'))
    print('%-36s %14s %10s%s' % ('screen', '% of a core', 'peak MB',
                                 '   windows a frame: shaded cleared copied flipped' if a.fill else ''))
    for name, rows in game.items():
        fills = [r[2] for r in rows if r[2]]
        shown = ''
        if a.fill:
            shown = '   ' + ' '.join('%7s' % spread([f[i] for f in fills], '%.2f') for i in range(4))
        print('%-36s %14s %10s%s' % (name, spread([r[0] for r in rows], '%.1f'), spread([r[1] for r in rows], '%d'),
                                     shown))
    print('%-36s %14s %10s' % ('idle LOVE window paced to 60 fps', spread([r[0] for r in love], '%.1f'),
                                spread([r[1] for r in love], '%d')))
    print('%-36s %14s %10s' % ('LOVE drifting tiled background', spread([r[0] for r in drift], '%.1f'),
                                spread([r[1] for r in drift], '%d')))
    print('load average after: %.2f %.2f %.2f' % os.getloadavg())


if __name__ == '__main__':
    main()
