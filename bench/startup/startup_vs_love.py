#!/usr/bin/env python3
"""Start-up of the game against LÖVE opening an empty window, interleaved, on one private
Xvfb (a real X window, Mesa's software renderer):

    bench/startup/startup_vs_love.py [--runs N] [--exits N] [--ld-stats] GAME [GAME2 ...]

Each GAME is an executable started from its own folder (glimmerfold beside its data
file); it is timed from exec to its "Entering main loop." line. LÖVE (`love`) runs the
script beside this file and is timed to its "loaded" line (window open, love.load done).
At the line the process is killed at once and its CPU time (user + system, every thread)
taken from wait4. Per program it prints the median and the spread of wall and CPU time.
--exits N adds the CPU time of N starts that end at once (the game given a data file that
does not exist; `love --version`): mostly the dynamic loader and static constructors.
--ld-stats adds the loader's own figures (LD_DEBUG=statistics: cycles, relocations),
medians of separate runs. The load average is printed before and after: the machine is
shared, so compare only figures of one run. The medians move by tens of milliseconds
between runs on a loaded machine; relocation counts do not.
"""
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from xwindow import start_xvfb  # noqa: E402  (the benchmarks' shared X server)


def run_once(cmd, cwd, marker, env, limit=30.0):
    """Wall seconds and CPU seconds from exec to the marker line (to the end when the
    marker is None), or None when the marker never came (or not within `limit` seconds:
    a program that never prints it must not hang the whole run)."""
    t0 = time.monotonic()
    p = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    timer = threading.Timer(limit, p.kill)
    timer.start()
    wall = None
    for line in p.stdout:
        if marker and marker in line.decode('utf-8', 'replace'):
            wall = time.monotonic() - t0
            os.kill(p.pid, signal.SIGKILL)
            break
    timer.cancel()
    if wall is None and marker:
        p.kill()
    _, _, ru = os.wait4(p.pid, 0)
    p.stdout.close()
    if marker is None:
        wall = time.monotonic() - t0
    return None if wall is None else (wall, ru.ru_utime + ru.ru_stime)


def ld_figures(cmd, cwd, marker, env):
    """The dynamic loader's start-up figures (LD_DEBUG=statistics) of one start."""
    p = subprocess.Popen(cmd, cwd=cwd, env=dict(env, LD_DEBUG='statistics'),
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    for line in p.stdout:
        if marker in line.decode('utf-8', 'replace'):
            break
    p.kill()
    err = p.stderr.read().decode('utf-8', 'replace')
    p.wait()
    p.stdout.close()
    p.stderr.close()
    figs = {}
    for key, pat in (('loader cycles', r'total startup time in dynamic loader: (\d+)'),
                     ('relocation cycles', r'time needed for relocation: (\d+)'),
                     ('load cycles', r'time needed to load objects: (\d+)'),
                     ('relocations', r'\s number of relocations: (\d+)'),
                     ('relative relocations', r'number of relative relocations: (\d+)')):
        m = re.findall(pat, err)
        if m:
            figs[key] = int(m[0])
    return figs


def main(argv):
    runs = 10
    want_ld = False
    exits = 0
    games = []
    i = 1
    while i < len(argv):
        if argv[i] == '--runs':
            runs = int(argv[i + 1]); i += 2
        elif argv[i] == '--ld-stats':
            want_ld = True; i += 1
        elif argv[i] == '--exits':
            exits = int(argv[i + 1]); i += 2
        else:
            games.append(os.path.abspath(argv[i])); i += 1
    if not games:
        sys.exit(__doc__)
    xvfb, disp = start_xvfb()
    save = tempfile.mkdtemp(prefix='startup_vs_love_')
    env = dict(os.environ, DISPLAY=disp, SDL_AUDIODRIVER='dummy', XDG_DATA_HOME=save)
    env.pop('SDL_VIDEODRIVER', None)
    # The runner prints its "Entering main loop." line only with its diagnostics shown.
    game_env = dict(env, VX_DIAGNOSTICS='1')
    progs = [(os.path.basename(os.path.dirname(g)) + '/' + os.path.basename(g), [g], os.path.dirname(g),
              'Entering main loop.', game_env) for g in games]
    progs.append(('love', ['love', HERE], HERE, 'loaded', env))
    try:
        print('load average before:', open('/proc/loadavg').read().split()[:3])
        for name, cmd, cwd, marker, penv in progs:   # one unmeasured start each warms the page cache
            if not run_once(cmd, cwd, marker, penv):
                sys.exit('%s: no "%s" line' % (name, marker))
        res = {name: [] for name, *_ in progs}
        for _ in range(runs):
            for name, cmd, cwd, marker, penv in progs:
                r = run_once(cmd, cwd, marker, penv)
                if r:
                    res[name].append(r)
        print('load average after: ', open('/proc/loadavg').read().split()[:3])
        base = None
        for name, *_ in progs:
            rs = res[name]
            if not rs:
                print('%-40s no run reached its marker' % name)
                continue
            walls = sorted(r[0] * 1000 for r in rs)
            cpus = sorted(r[1] * 1000 for r in rs)
            print('%-40s %2d runs  wall ms median %7.1f [%6.1f..%6.1f]  CPU ms median %7.1f [%6.1f..%6.1f]'
                  % (name, len(rs), statistics.median(walls), walls[0], walls[-1],
                     statistics.median(cpus), cpus[0], cpus[-1]))
        love = res.get('love')
        if love:
            lc = statistics.median(r[1] for r in love)
            for name, *_ in progs[:-1]:
                if res[name]:
                    print('%-40s CPU / love = %.2f' % (name, statistics.median(r[1] for r in res[name]) / lc))
        if exits:
            quick = [(name, cmd + ['-game', '/nonexistent/none.win'] if name != 'love' else ['love', '--version'], cwd)
                     for name, cmd, cwd, _, _ in progs]
            cpu = {name: [] for name, *_ in quick}
            for _ in range(exits):
                for name, cmd, cwd in quick:
                    r = run_once(cmd, cwd, None, env)
                    cpu[name].append(r[1] * 1000)
            for name, *_ in quick:
                c = sorted(cpu[name])
                print('%-40s %d starts that end at once: CPU ms median %6.2f [%6.2f..%6.2f]'
                      % (name, len(c), statistics.median(c), c[0], c[-1]))
        if want_ld:
            # The loader's own figures, from separate runs (its report slows the start).
            figs = {name: {} for name, *_ in progs}
            for _ in range(runs):
                for name, cmd, cwd, marker, penv in progs:
                    for key, value in ld_figures(cmd, cwd, marker, penv).items():
                        figs[name].setdefault(key, []).append(value)
            for name, *_ in progs:
                print('%-40s %s' % (name, ', '.join('%s %d' % (k, statistics.median(v))
                                                     for k, v in figs[name].items())))
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == '__main__':
    main(sys.argv)
