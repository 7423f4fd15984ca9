"""End-to-end harness: the real Orbe binary in its own Xvfb, driven with xdotool.

Each Session starts a private X server (Xvfb -displayfd), per-test user folders (HOME and the XDG
folders under a temporary directory), and the program; it offers keys, typing, clicks, window
geometry and screenshots, and leaves nothing running when it ends.

The program writes a line of its visible state to $ORBE_STATE_FILE after every frame in which it
changed (status text, full screen, window size); `wait_state` reads it.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import functools
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
from pathlib import Path

BINARY = os.environ.get("ORBE_BINARY", str(Path(__file__).resolve().parents[2] / "build" / "orbe"))
ARTIFACTS = Path(os.environ.get("ORBE_ARTIFACTS", str(Path(BINARY).resolve().parent / "test-artifacts")))


class HarnessError(AssertionError):
    pass


def _run(args, env, timeout=20, check=True):
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                            timeout=timeout)
    if check and result.returncode != 0:
        raise HarnessError(f"{args[0]} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class LocalServer:
    """Serves a folder on 127.0.0.1 (a port of its own) from a thread."""

    def __init__(self, folder: Path):
        handler = functools.partial(_QuietHandler, directory=str(folder))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path: str) -> str:
        return f"http://127.0.0.1:{self.httpd.server_address[1]}/{path}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class SilentServer:
    """A port on 127.0.0.1 that accepts connections and never answers: a client (curl, mpv) stays
    inside its request for as long as the connection lasts."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(16)
        self.connections = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                self.connections.append(self.listener.accept()[0])
            except OSError:
                return

    def url(self, path: str) -> str:
        return f"http://127.0.0.1:{self.listener.getsockname()[1]}/{path}"

    def close(self):
        self.listener.close()
        for connection in self.connections:
            connection.close()


class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


def request_close(display_name, window_id):
    """Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display_name.encode())
    if not dpy:
        raise HarnessError(f"cannot open display {display_name}")
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = int(window_id)
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, int(window_id), 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


class Session:
    """with Session() as s: s.wait_window(); s.key("F11"); s.screenshot("name")"""

    def __init__(self, screen="1600x1000x24", env=None, start=True, binary=None, command=None, state_file=None):
        self.screen = screen
        self.extra_env = env or {}
        self.binary = binary or BINARY
        # The command that starts the program (default: the binary itself; e.g. ["wine", exe]).
        self.command = command
        self.start_program = start
        self.tmp = Path(tempfile.mkdtemp(prefix="orbe-e2e-"))
        self.home = self.tmp / "home"
        self.config = self.home / ".config"
        self.data = self.home / ".local" / "share"
        for p in (self.home, self.config, self.data):
            p.mkdir(parents=True, exist_ok=True)
        self.state_file = self.tmp / "state.jsonl"
        # How the program is told where the state file is (a Windows program under Wine wants Z:\...).
        self.state_file_for_program = state_file(self.state_file) if state_file else str(self.state_file)
        self.xvfb = None
        self.app = None
        self.display = None
        self.window = None

    # ---- lifecycle
    def __enter__(self):
        self._start_xvfb()
        if self.start_program:
            self.start()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _start_xvfb(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", self.screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        deadline = time.monotonic() + 15
        data = b""
        with os.fdopen(read_fd, "rb") as f:
            while not data.endswith(b"\n"):
                if time.monotonic() > deadline:
                    raise HarnessError("Xvfb did not start")
                chunk = f.read(1)
                if not chunk:
                    raise HarnessError("Xvfb exited before giving its display")
                data += chunk
        self.display = ":" + data.decode().strip()

    @property
    def env(self):
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display,
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.config),
            "XDG_DATA_HOME": str(self.data),
            "ORBE_STATE_FILE": self.state_file_for_program,
        })
        env.pop("WAYLAND_DISPLAY", None)
        env.update(self.extra_env)
        return env

    def start(self):
        self.app_log = open(self.tmp / "orbe.log", "wb")
        self.app = subprocess.Popen(self.command or [self.binary], env=self.env, stdin=subprocess.DEVNULL, stdout=self.app_log,
                                    stderr=subprocess.STDOUT, cwd=str(self.tmp))
        return self.wait_window()

    def wait_window(self, timeout=20):
        out = _run(["timeout", str(timeout), "xdotool", "search", "--sync", "--name", "^Orbe$"], self.env,
                   timeout=timeout + 5)
        self.window = out.split()[0]
        return self.window

    def close(self):
        if self.app is not None and self.app.poll() is None:
            if self.window:
                try:
                    request_close(self.display, self.window)
                except HarnessError:
                    pass
            try:
                self.app.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait(timeout=10)
        if self.xvfb is not None:
            self.xvfb.send_signal(signal.SIGTERM)
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        if getattr(self, "app_log", None):
            self.app_log.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def close_window_and_wait(self, timeout=15):
        """Closes the main window as a user would and returns the program's exit code."""
        request_close(self.display, self.window)
        return self.app.wait(timeout=timeout)

    # ---- input
    def xdotool(self, *args):
        return _run(["xdotool", *args], self.env)

    def focus(self):
        self.xdotool("windowfocus", "--sync", self.window)

    def key(self, *keys):
        self.focus()
        self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text, delay_ms=30):
        self.focus()
        self.xdotool("type", "--delay", str(delay_ms), text)

    def move(self, x, y):
        self.xdotool("mousemove", "--window", self.window, str(x), str(y))

    def click(self, x, y, button=1, repeat=1):
        self.move(x, y)
        time.sleep(0.05)
        self.xdotool("click", "--repeat", str(repeat), "--delay", "80", str(button))

    # ---- observation
    def geometry(self):
        """(x, y, width, height) of the main window, from X."""
        out = self.xdotool("getwindowgeometry", "--shell", self.window)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def title(self):
        return self.xdotool("getwindowname", self.window).strip()

    def states(self):
        if not self.state_file.exists():
            return []
        lines = self.state_file.read_text(encoding="utf-8").splitlines()
        return [json.loads(line) for line in lines if line.strip()]

    def state(self):
        states = self.states()
        return states[-1] if states else {}

    def wait_state(self, predicate, timeout=20, what="state"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            current = self.state()
            if current and predicate(current):
                return current
            if self.app is not None and self.app.poll() is not None:
                raise HarnessError(f"Orbe exited with {self.app.returncode} while waiting for {what}")
            time.sleep(0.1)
        raise HarnessError(f"timed out waiting for {what}; last state: {self.state()}")

    def widget(self, label, timeout=10):
        """[x, y, width, height] of the labelled widget in the last frame (needs ORBE_STATE_WIDGETS=1)."""
        state = self.wait_state(lambda st: any(w[0] == label for w in st.get("widgets", [])), timeout=timeout,
                                what=f"widget {label!r}")
        for w in state["widgets"]:
            if w[0] == label:
                return w[1:]
        raise HarnessError(f"no widget {label!r}")

    def click_label(self, label, repeat=1):
        x, y, w, h = self.widget(label)
        self.click(x + w // 2, y + h // 2, repeat=repeat)

    def screenshot(self, name):
        ARTIFACTS.mkdir(parents=True, exist_ok=True)
        path = ARTIFACTS / f"{name}.png"
        _run(["import", "-window", "root", str(path)], self.env, timeout=30)
        return path

    def pixel(self, png_path, x, y):
        """(r, g, b) of one pixel of a screenshot."""
        out = _run(["convert", str(png_path), "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],"
                    f"%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:"], self.env)
        r, g, b = (int(v) for v in out.strip().split(","))
        return r, g, b

    def registry_path(self):
        return self.config / "orbe-app" / "playlists.txt"
