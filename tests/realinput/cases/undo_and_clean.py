"""Undo and clean from the window: two copies made with quillet --copy (replaced files kept
as backups), then Ctrl+Z and "Undo All" take the last one back, and "Clean All" from the
File menu deletes the backup the first one left."""
import os
import subprocess
from harness import check

AUTOSTART = False


def prepare(s):
    s.write("one/keep.txt", "new keep")
    s.write("two/new.txt", "new")
    s.write("two/rep.txt", "new rep")
    s.write("dst/keep.txt", "old keep")
    s.write("dst/rep.txt", "old rep")
    for rel, when in (("one/keep.txt", 1700000000), ("two/rep.txt", 1700000000),
                      ("dst/keep.txt", 1600000000), ("dst/rep.txt", 1600000000)):
        os.utime(s.path(rel), (when, when))


def read(s, rel):
    with open(s.path(rel)) as f:
        return f.read()


def backups(s):
    return sorted(n for n in os.listdir(s.path("dst")) if n not in ("keep.txt", "rep.txt", "new.txt"))


def left_view(s, name):
    """The view shown in place of the left pane, once it is the one asked for."""
    p = s.wait(lambda p: (p.get("leftView") or {}).get("class", "").endswith(name), "the %s shows" % name)
    return p["leftView"]


def run(s):
    prepare(s)  # this case starts the window itself, after the copies
    for sources in (["one/keep.txt"], ["two/new.txt", "two/rep.txt"]):
        r = subprocess.run([s.binary, "--copy", "--decide=restorable"] + [s.path(x) for x in sources]
                           + [s.path("dst")], env=s.env, cwd=s.home, capture_output=True, text=True)
        check(r.returncode == 0, "quillet --copy: %s %s" % (r.stdout, r.stderr))
    check(read(s, "dst/rep.txt") == "new rep" and read(s, "dst/keep.txt") == "new keep", "the copies replaced")
    check(len(backups(s)) == 2, "two backups beside the copies: %s" % backups(s))

    s.start_x()
    s.start([])
    s.key("ctrl+z")
    view = left_view(s, "CUndoView")
    s.shot("undo view")
    s.click_button("Undo All", window=view)
    s.wait_file("dst/new.txt", exists=False)
    s.wait(lambda p: read(s, "dst/rep.txt") == "old rep", "the replaced file is back")
    check(read(s, "dst/keep.txt") == "new keep", "the earlier copy is left alone")
    check(len(backups(s)) == 1, "one backup left: %s" % backups(s))
    view = left_view(s, "CUndoView")
    s.click_button("Finish", window=view)
    s.wait(lambda p: not p.get("leftView"), "the file pane is back")

    # File menu, "Clean all bakup files for Undo": the item above Exit
    s.key("alt+f")
    s.wait(lambda p: p["menus"], "the File menu opens")
    s.key("Up", "Up", "Return")
    view = left_view(s, "CCleanUndoView")
    s.click_button("Clean All", window=view)
    s.wait(lambda p: not backups(s), "the backup is deleted")
    check(read(s, "dst/keep.txt") == "new keep", "the copy stays")
    view = left_view(s, "CCleanUndoView")
    s.click_button("Close", window=view)
    s.wait(lambda p: not p.get("leftView"), "the file pane is back")
    s.alive()
