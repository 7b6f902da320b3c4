"""Drives the real quillet program under its own Xvfb with real X input (xdotool).

A Session starts a private X server (no window manager: the focus follows the pointer), a
temporary HOME with its XDG folders, and quillet with QUILLET_UI_PROBE, through which the
window says where its widgets are and which dialog is in front. Cases press keys, type and
click like a user and check the effects on disk and in the stored files (quillet --dump).
"""
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time


class CaseFailed(AssertionError):
    pass


class Skip(Exception):
    """The machine cannot give what the case needs (say, mounting a volume)."""


def check(cond, message):
    if not cond:
        raise CaseFailed(message)


class Session:
    # Generous waits: the tests run under sanitizers on a busy machine. Nothing is timed; a
    # wait only bounds how long a broken window can hold the run.
    WAIT = 30.0

    def __init__(self, binary, name, keep_dir):
        self.binary = binary
        self.name = name
        self.keep_dir = keep_dir
        self.root = tempfile.mkdtemp(prefix="quillet-real-")
        self.home = os.path.join(self.root, "home")
        self.data_home = os.path.join(self.home, ".local", "share")
        self.data = os.path.join(self.data_home, "Quillet")
        self.probe_file = os.path.join(self.root, "probe.json")
        self.log_file = os.path.join(self.root, "quillet.log")
        for d in (self.home, self.data_home, os.path.join(self.home, ".config"),
                  os.path.join(self.home, ".cache"), os.path.join(self.root, "runtime")):
            os.makedirs(d, exist_ok=True)
        os.chmod(os.path.join(self.root, "runtime"), 0o700)
        self.xvfb = None
        self.app = None
        self.display = None
        self.mounts = []
        self.env = dict(os.environ)
        for k in ("DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "XAUTHORITY", "QT_QPA_PLATFORM"):
            self.env.pop(k, None)
        self.env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": self.data_home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.root, "runtime"),
            "QT_QPA_PLATFORM": "xcb",
            "QUILLET_UI_PROBE": self.probe_file,
            "LC_ALL": "C.UTF-8",
        })

    # ------------------------------------------------------------------ set-up

    def path(self, rel):
        return os.path.join(self.home, rel)

    def write(self, rel, data="x"):
        p = self.path(rel)
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "wb") as f:
            f.write(data.encode() if isinstance(data, str) else data)
        return p

    def mkdir(self, rel):
        p = self.path(rel)
        os.makedirs(p, exist_ok=True)
        return p

    def mount_tmpfs(self, rel, size="256k"):
        """A small volume of its own; None when this machine does not allow mounting."""
        p = self.mkdir(rel)
        r = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s,mode=0777" % size, "tmpfs", p],
                           capture_output=True)
        if r.returncode != 0:
            return None
        self.mounts.append(p)
        return p

    def start_x(self):
        r, w = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        num = b""
        deadline = time.time() + self.WAIT
        while not num.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            num += chunk
        os.close(r)
        check(num.strip(), "Xvfb did not start")
        self.display = ":" + num.decode().strip()
        self.env["DISPLAY"] = self.display

    def start(self, args=()):
        if not self.xvfb:
            self.start_x()
        if os.path.exists(self.probe_file):
            os.unlink(self.probe_file)
        self.log = open(self.log_file, "ab")
        self.app = subprocess.Popen([self.binary] + list(args), env=self.env, cwd=self.home,
                                    stdout=self.log, stderr=self.log)
        self.wait(lambda p: p.get("left", {}).get("folder") and not p["left"].get("loading"),
                  "the window shows its panes")
        # the splash window goes with the first click; the click also gives the window the focus
        fr = self.probe()["frame"]
        self.click(fr[0] + fr[2] // 2, fr[1] + fr[3] - 8)
        self.wait(lambda p: not [w for w in p["windows"] if "Splash" in w["class"]], "the splash is gone")
        return self

    def stop(self):
        if self.app and self.app.poll() is None:
            self.app.send_signal(signal.SIGTERM)
            try:
                self.app.wait(10)
            except subprocess.TimeoutExpired:
                self.app.kill()
                self.app.wait()
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
        for m in reversed(self.mounts):
            subprocess.run(["umount", "-l", m], capture_output=True)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)

    # ------------------------------------------------------------------ looking

    def probe(self):
        """The window's last report (see src/app/UiProbe.h)."""
        for _ in range(50):
            try:
                with open(self.probe_file) as f:
                    return json.load(f)
            except (OSError, ValueError):
                time.sleep(0.05)
        return {}

    def wait(self, cond, what, timeout=None):
        deadline = time.time() + (timeout or self.WAIT)
        last = {}
        while time.time() < deadline:
            check(self.app is None or self.app.poll() is None,
                  "quillet ended (code %s) while waiting until %s" % (self.app.poll() if self.app else "?", what))
            last = self.probe()
            try:
                if last and cond(last):
                    return last
            except (KeyError, IndexError, TypeError):
                pass
            time.sleep(0.1)
        raise CaseFailed("timed out waiting until %s; last probe: %s" % (what, json.dumps(last)[:3000]))

    def wait_file(self, rel, exists=True, what=None):
        p = self.path(rel) if not rel.startswith("/") else rel
        deadline = time.time() + self.WAIT
        while time.time() < deadline:
            if os.path.lexists(p) == exists:
                return p
            time.sleep(0.1)
        raise CaseFailed(what or ("%s was %s" % (p, "never made" if exists else "not removed")))

    def alive(self, what="the window answers"):
        """The window's thread still runs: its report counter moves on."""
        seq = self.probe().get("seq", 0)
        self.wait(lambda p: p.get("seq", 0) > seq + 1, what)

    def modal(self):
        return self.probe().get("modal")

    def wait_modal(self, title=None, what=None):
        return self.wait(lambda p: p.get("modal") and (title is None or p["modal"]["title"] == title),
                         what or "a dialog %s opens" % (title or ""))["modal"]

    def wait_no_modal(self, what="the dialog closes"):
        self.wait(lambda p: not p.get("modal"), what)

    def pane(self, side):
        return self.probe()[side]

    def row(self, side, name):
        for r in self.pane(side)["rows"]:
            if r["name"] == name:
                return r
        return None

    def shot(self, label):
        os.makedirs(self.keep_dir, exist_ok=True)
        out = os.path.join(self.keep_dir, "%s-%s.png" % (self.name, label))
        subprocess.run(["import", "-display", self.display, "-window", "root", out],
                       capture_output=True, timeout=60)
        return out

    def dump(self, rel_or_path):
        p = rel_or_path if rel_or_path.startswith("/") else os.path.join(self.data, rel_or_path)
        r = subprocess.run([self.binary, "--dump", p], env=self.env, capture_output=True, timeout=120)
        check(r.returncode == 0, "quillet --dump %s failed: %s" % (p, r.stderr.decode(errors="replace")))
        return json.loads(r.stdout)

    # ------------------------------------------------------------------ acting

    def xdo(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True, timeout=60,
                       capture_output=True)

    def key(self, *keys):
        """Key presses by their X names: "F5", "Return", "ctrl+v", "alt+f"."""
        for k in keys:
            self.xdo("key", "--delay", 40, k)
            time.sleep(0.15)

    def type(self, text):
        self.xdo("type", "--delay", 30, text)
        time.sleep(0.15)

    def click(self, x, y, button=1):
        self.xdo("mousemove", "--sync", x, y)
        time.sleep(0.1)
        self.xdo("click", button)
        time.sleep(0.2)

    def double_click(self, x, y):
        self.xdo("mousemove", "--sync", x, y)
        time.sleep(0.1)
        self.xdo("click", "--repeat", 2, "--delay", 80, 1)
        time.sleep(0.2)

    def drag(self, x1, y1, x2, y2, keys=()):
        self.xdo("mousemove", "--sync", x1, y1)
        time.sleep(0.2)
        for k in keys:
            self.xdo("keydown", k)
        self.xdo("mousedown", 1)
        time.sleep(0.2)
        steps = 12
        for i in range(1, steps + 1):
            self.xdo("mousemove", x1 + (x2 - x1) * i // steps, y1 + (y2 - y1) * i // steps)
            time.sleep(0.08)
        time.sleep(0.4)
        self.xdo("mouseup", 1)
        for k in keys:
            self.xdo("keyup", k)
        time.sleep(0.3)

    @staticmethod
    def centre(rect):
        return rect[0] + rect[2] // 2, rect[1] + rect[3] // 2

    def click_rect(self, rect):
        self.click(*self.centre(rect))

    def click_row(self, side, name):
        r = self.wait(lambda p: any(x["name"] == name and "rect" in x for x in p[side]["rows"]),
                      "%s shows a row %s" % (side, name))
        row = [x for x in r[side]["rows"] if x["name"] == name][0]
        # on the name, a little in from the left, away from the icon
        self.click(row["rect"][0] + 40, row["rect"][1] + row["rect"][3] // 2)
        self.wait(lambda p: any(x["name"] == name and x["current"] for x in p[side]["rows"]),
                  "%s row %s is the current row" % (side, name))

    def click_button(self, text, window=None):
        m = window or self.modal()
        check(m, "no dialog to press %s in" % text)
        for b in m["buttons"]:
            if b["text"].replace("&", "") == text:
                self.click_rect(b["rect"])
                return
        raise CaseFailed("no button %s in %s" % (text, json.dumps(m)[:800]))

    @staticmethod
    def input_focused(p):
        box = "QComboBox:InputBox35027"
        return p["panel"]["visible"] and (p["focus"] == box or p.get("focusParent") == box)

    @staticmethod
    def editor_open(p):
        """The in-place name editor of a list has the focus."""
        return p["focus"].startswith("QLineEdit") and "viewport" in p.get("focusParent", "")

    def activate(self):
        """With no window manager nobody hands the window back its activation when a dialog
        closes (keys still reach the widget under the pointer, but the window's own shortcuts
        wait for an active window): a user clicks into it, here on the status bar."""
        p = self.probe()
        if p.get("active") == "CMainFrame:CMainFrame":
            return
        fr = p["frame"]
        self.click(fr[0] + fr[2] // 2, fr[1] + fr[3] - 8)
        self.wait(lambda p: p.get("active") == "CMainFrame:CMainFrame", "the window is active again")

    def command(self, text):
        """Runs a text in the command panel as a user does: F4, type, Enter."""
        self.activate()
        if not self.input_focused(self.probe()):
            self.key("F4")
        self.wait(self.input_focused, "the command input has the focus")
        self.key("ctrl+a")
        self.type(text)
        before = len(self.probe()["panel"]["lines"])
        self.key("Return")
        self.wait(lambda p: len(p["panel"]["lines"]) > before, "the panel shows the command %r" % text)

    def show(self, side, folder):
        """Shows a folder in a pane through the command language (L1 / R1)."""
        self.command("%s %s" % ("L1" if side == "left" else "R1", folder))
        folder = folder.rstrip("/")
        self.wait(lambda p: p[side]["folder"].rstrip("/") == folder and not p[side]["loading"],
                  "the %s pane shows %s" % (side, folder))

    def focus_list(self, side):
        """Clicks into a pane's list (on empty space below the rows) so that it has the focus."""
        pane = self.pane(side)
        rect = pane["rect"]
        self.click(rect[0] + rect[2] // 2, rect[1] + rect[3] - 10)
        self.wait(lambda p: p[side]["focus"], "the %s list has the focus" % side)
