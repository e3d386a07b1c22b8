"""Programs a test starts, ended with it however it ends: at a normal exit,
on SIGTERM, SIGINT or SIGHUP, and, through the kernel, when the test is
killed outright (SIGKILL leaves no handler to run)."""
import atexit
import ctypes
import os
import signal
import subprocess

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)
_started = []


def _die_with(parent):
    def arm():
        _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)
        if os.getppid() != parent:  # the test died before the line above took effect
            os._exit(1)
    return arm


def start(args, **kwargs):
    """subprocess.Popen in a process group of its own, killed with the test."""
    child = subprocess.Popen(args, preexec_fn=_die_with(os.getpid()), start_new_session=True, **kwargs)
    _started.append(child)
    return child


def kill(child):
    """Kills the child's whole process group and reaps it."""
    if child.poll() is None:
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    child.wait()


def kill_all():
    for child in reversed(_started):
        kill(child)
    _started.clear()


def _on_signal(number, _frame):
    kill_all()
    signal.signal(number, signal.SIG_DFL)
    os.kill(os.getpid(), number)


atexit.register(kill_all)
for _number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(_number, _on_signal)
