"""What the real-window benchmarks share: a private Xvfb, finding a program's process and
window on it, xdotool input in the game's own 1280x720 coordinates, and the CPU time and
resident memory of a process read from /proc.
"""
import os
import signal
import subprocess
import tempfile
import time

GAME_WIDTH, GAME_HEIGHT = 1280, 720


def start_xvfb(size='1920x1080'):
    """A private X server of `size` at 24 bits: (process, display). The server picks a free
    display number itself and names it once it accepts clients, so benchmarks started at
    the same time never share one (a number picked here from the lock files could be taken
    by another run before its server started)."""
    read, write = os.pipe()
    proc = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', size + 'x24', '-nolisten', 'tcp'],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write,))
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number.isdigit():
        proc.kill()
        raise SystemExit('Xvfb did not start')
    return proc, ':' + number


class Xvfb:
    """A private X server of 1920x1080 at 24 bits, stopped when the block ends."""

    def __init__(self, size='1920x1080'):
        self.proc, self.display = start_xvfb(size)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def process_of(exe, display, timeout=30.0):
    """The process running `exe` (a real path) on `display`: a launcher such as gdb may
    stand between the one started and the one measured."""
    end = time.time() + timeout
    while time.time() < end:
        for d in os.listdir('/proc'):
            if not d.isdigit():
                continue
            try:
                if os.readlink('/proc/%s/exe' % d) != exe:
                    continue
                with open('/proc/%s/environ' % d, 'rb') as f:
                    if b'DISPLAY=%s\0' % display.encode() in f.read():
                        return int(d)
            except OSError:
                pass
        time.sleep(0.1)
    return None


def start_game(folder, display, env_extra, **settings):
    """The game of build folder `folder` started in a window on `display` with a save of its
    own, `settings` and then `env_extra` added to its environment, its output read as text.
    Returns (process, pid, window); the pid is the game's own (see process_of). Ends the
    run when no window shows."""
    env = dict(os.environ, DISPLAY=display, SDL_VIDEODRIVER='x11', SDL_AUDIODRIVER='dummy',
               XDG_DATA_HOME=tempfile.mkdtemp(), **settings)
    env.update(env_extra)
    exe = os.path.realpath(os.path.join(folder, 'glimmerfold'))
    proc = subprocess.Popen([exe], cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, errors='replace')
    pid = process_of(exe, display)
    window = Window(env, pid) if pid else None
    if not window or not window.id:
        stop(proc, pid)
        raise SystemExit('the game showed no window')
    return proc, pid, window


def cpu_seconds(pid):
    """User and system time of every thread of the process so far."""
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf('SC_CLK_TCK')


def _status_kb(pid, key):
    with open('/proc/%d/status' % pid) as f:
        for line in f:
            if line.startswith(key + ':'):
                return int(line.split()[1])
    return 0


def peak_mb(pid):
    """The process's peak resident memory (since it started or since reset_peak)."""
    return _status_kb(pid, 'VmHWM') // 1024


def resident_mb(pid):
    return _status_kb(pid, 'VmRSS') // 1024


def reset_peak(pid):
    """Starts the peak resident figure again from the present one; False where the kernel
    refuses, and the peak then counts from the start of the process."""
    try:
        with open('/proc/%d/clear_refs' % pid, 'w') as f:
            f.write('5')
        return True
    except OSError:
        return False


def xdo(env, *args):
    return subprocess.run(['xdotool', *args], env=env, capture_output=True, text=True)


class Window:
    """A program's window, driven with real X input in the game's 1280x720 coordinates
    (scaled to the window's real size)."""

    def __init__(self, env, pid, timeout=30.0):
        self.env = env
        self.id = None
        end = time.time() + timeout
        while time.time() < end and self.id is None:
            ids = xdo(env, 'search', '--onlyvisible', '--pid', str(pid)).stdout.split()
            if ids:
                self.id = ids[-1]
            else:
                time.sleep(0.2)

    def size(self):
        out = xdo(self.env, 'getwindowgeometry', '--shell', self.id).stdout
        g = dict(line.split('=', 1) for line in out.split() if '=' in line)
        return int(g.get('WIDTH', GAME_WIDTH)), int(g.get('HEIGHT', GAME_HEIGHT))

    def _at(self, x, y):
        w, h = self.size()
        return str(round(x * w / GAME_WIDTH)), str(round(y * h / GAME_HEIGHT))

    def move(self, x, y):
        xdo(self.env, 'mousemove', '--window', self.id, *self._at(x, y))

    def click(self, x, y):
        self.move(x, y)
        time.sleep(0.05)
        xdo(self.env, 'mousedown', '1')
        time.sleep(0.08)
        xdo(self.env, 'mouseup', '1')

    def key(self, name):
        xdo(self.env, 'windowfocus', '--sync', self.id)
        xdo(self.env, 'keydown', name)
        time.sleep(0.08)
        xdo(self.env, 'keyup', name)


def stop(proc, pid):
    """Asks the game (pid, which may be the child of proc) to end, and waits for proc."""
    if pid:
        try:
            os.kill(pid, signal.SIGTERM)
        except OSError:
            pass
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
