"""The real game in a window of an Xvfb display, driven by xdotool, looked at
through screenshots and followed by its own frames: started with
TOVRENIX_TRACE_FRAMES, it writes "TOVRENIX: scene S frame N" on stderr after
each frame it draws. Waits count the game's frames, never the clock, so a
busy machine makes a test slower but not wrong; the clock only catches a
game that has stopped drawing."""
import os
import re
import subprocess
import time

import child_processes

WIDTH, HEIGHT = 800, 600
MENU_SCENE, MATCH_SCENE, ONLINE_SCENE = 1, 2, 3
TRACE = re.compile(rb"^TOVRENIX: scene (\d+) frame (\d+)$")
# A game that draws no frame for this long has hung; a busy machine is far quicker.
STALL_SECONDS = 120
# The longest any one wait may take, frames or not.
WAIT_SECONDS = 900
POLL_SECONDS = 0.02
# Helpers such as xdotool answer at once; this only keeps a dead display from hanging a test.
TOOL_SECONDS = 120


class Picture:
    """An 800 x 600 RGB screenshot of the game window."""

    def __init__(self, rgb, path):
        self.rgb = rgb
        self.path = path

    def pixel(self, x, y):
        i = (y * WIDTH + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def count(self, box, test):
        left, top, right, bottom = box
        return sum(1 for y in range(top, bottom) for x in range(left, right) if test(self.pixel(x, y)))

    def bright(self, box, level=180):
        # Outlines show half their colour (127 for white); text shows it whole.
        return self.count(box, lambda p: min(p) >= level)

    def coloured(self, box):
        # Block outlines show half their colour: one or two channels lit, one dark.
        return self.count(box, lambda p: max(p) >= 100 and min(p) <= 20)


class Game:
    """The game program with its window on display; its stderr goes to
    stderr.txt in workdir, its sound to audio.raw there. traced=False for a
    program that draws without telling its frames (the replay viewer): its
    waits then go by the clock, within WAIT_SECONDS."""

    def __init__(self, display, workdir, name, program=None, args=(), env=None, traced=True, shots=None):
        self.display = display
        self.workdir = workdir
        self.name = name
        self.traced = traced
        self.shots_folder = shots or os.environ.get("TOVRENIX_ARTIFACTS", workdir)
        self.shots = 0
        self.scene = 0  # the scene of the last frame drawn
        self.frame = 0  # its frame within that scene, from 1
        self.drawn = 0  # frames drawn since the start
        self.messages = []  # stderr lines other than the trace
        self._unread = b""
        self._offset = 0
        self._progress = time.monotonic()
        # Leaks are checked by the unit tests and in the settings tool. Here
        # Mesa's GL driver is unloaded before the check at exit, and what it
        # kept then lies in no library a suppression could name.
        env = dict(env or os.environ, DISPLAY=display.name, SDL_AUDIODRIVER="disk", ASAN_OPTIONS="detect_leaks=0",
                   SDL_DISKAUDIOFILE=os.path.join(workdir, "audio.raw"), TOVRENIX_TRACE_FRAMES="1")
        self.stderr_path = os.path.join(workdir, "stderr.txt")
        with open(self.stderr_path, "wb") as stderr:
            self.process = child_processes.start([program or os.environ["TOVRENIX_GAME"], *args], cwd=workdir,
                                                 env=env, stderr=stderr)
        try:
            if traced:
                self.wait_until(lambda: self.drawn > 0, "the first frame")
            self.window = self._find_window()
            self.xdotool("windowfocus", "--sync", self.window)
        except BaseException:
            self.close()
            raise

    def _find_window(self):
        started = time.monotonic()
        while True:
            # Only once shown: the game makes its window hidden and shows it sized.
            found = self.run_tool(["xdotool", "search", "--onlyvisible", "--name", "^TOVRENIX$"], check=False)
            if found.returncode == 0 and found.stdout.strip():
                return found.stdout.split()[0].decode()
            self._check("the window", started)
            time.sleep(POLL_SECONDS * 10)

    def env(self):
        return dict(os.environ, DISPLAY=self.display.name)

    def run_tool(self, args, check=True):
        return subprocess.run(args, env=self.env(), check=check, capture_output=True, timeout=TOOL_SECONDS)

    def xdotool(self, *args):
        self.run_tool(["xdotool", *args])

    def key(self, *keys):
        for key in keys:
            self.xdotool("key", key)

    def hold(self, keys, frames):
        """Holds keys down while the game draws frames."""
        for key in keys:
            self.xdotool("keydown", key)
        self.wait_frames(frames)
        for key in keys:
            self.xdotool("keyup", key)

    # The game's own clock, read from its stderr.

    def read_trace(self):
        with open(self.stderr_path, "rb") as stderr:
            stderr.seek(self._offset)
            data = stderr.read()
        self._offset += len(data)
        *lines, self._unread = (self._unread + data).split(b"\n")
        for line in lines:
            traced = TRACE.match(line)
            if traced:
                self.scene, self.frame = int(traced[1]), int(traced[2])
                self.drawn += 1
                self._progress = time.monotonic()
            else:
                self.messages.append(line.decode(errors="replace"))

    def _check(self, what, started):
        """Fails when the game has ended, stopped drawing, or the wait is past all reason."""
        if self.process.poll() is not None:
            self.read_trace()
            raise AssertionError(f"{self.name}: {what}: the game ended with {self.process.returncode}: "
                                 + " | ".join(self.messages[-5:]))
        now = time.monotonic()
        if self.traced and now - self._progress > STALL_SECONDS:
            raise AssertionError(f"{self.name}: {what}: no frame drawn for {STALL_SECONDS} s")
        if now - started > WAIT_SECONDS:
            raise AssertionError(f"{self.name}: {what}: not within {WAIT_SECONDS} s")

    def wait_until(self, done, what):
        """Follows the trace until done() holds."""
        started = time.monotonic()
        while True:
            self.read_trace()
            if done():
                return
            self._check(what, started)
            time.sleep(POLL_SECONDS)

    def wait_frames(self, frames):
        """Until the game has drawn frames more than it had by now."""
        self.read_trace()
        target = self.drawn + frames
        self.wait_until(lambda: self.drawn >= target, f"{frames} frames")

    def wait_scene(self, scene, frame=1):
        """Until the scene shows, and has drawn frame frames."""
        self.wait_until(lambda: self.scene == scene and self.frame >= frame, f"scene {scene} frame {frame}")

    # What the window shows.

    def shot(self, label):
        self.shots += 1
        path = os.path.join(self.shots_folder, f"{self.name}-{self.shots:02d}-{label}.png")
        self.run_tool(["import", "-display", self.display.name, "-window", self.window, path])
        rgb = self.run_tool(["convert", path, "-crop", f"{WIDTH}x{HEIGHT}+0+0", "-depth", "8", "rgb:-"]).stdout
        assert len(rgb) == WIDTH * HEIGHT * 3, f"screenshot is not {WIDTH}x{HEIGHT}"
        return Picture(rgb, path)

    def wait_for(self, label, test, frames=None, seconds=None):
        """The first screenshot that passes test, taken before the game drew
        frames more frames (traced) or within seconds (not traced). At least
        one screenshot is taken after the limit, so slow screenshots never fail a test."""
        started = time.monotonic()
        self.read_trace()
        limit = self.drawn + (frames or 0)
        while True:
            if self.traced:
                past_limit = self.drawn >= limit
            else:
                past_limit = time.monotonic() - started >= seconds
            picture = self.shot(label)
            if test(picture):
                return picture
            if past_limit:
                bound = f"{frames} frames" if self.traced else f"{seconds} s"
                raise AssertionError(f"{self.name}: {label}: not seen within {bound}, last {picture.path}")
            os.remove(picture.path)
            self.shots -= 1
            self.read_trace()
            self._check(label, started)

    def wait_for_exit(self):
        """The exit status; fails when the program runs on past all reason."""
        try:
            status = self.process.wait(timeout=WAIT_SECONDS)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.name}: still running after {WAIT_SECONDS} s") from None
        finally:
            child_processes.kill(self.process)
        self.read_trace()
        return status

    def exit_on_key(self, key):
        """Presses key and waits for the program to end: its exit status and
        the frames it drew after the key was sent."""
        self.key(key)
        self.read_trace()
        sent = self.drawn
        status = self.wait_for_exit()
        return status, self.drawn - sent

    def close(self):
        """Ends the program if it still runs; for clean-ups."""
        child_processes.kill(self.process)
