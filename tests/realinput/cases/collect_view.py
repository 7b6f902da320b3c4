"""File > Start/Stop collect (Alt+F, C) shows the collect view, whose first showing collects
the recently used files of the home: the three files the desktop's recent list names are
listed, the one it does not name is not. File > Exit then ends the program normally."""
import time

from harness import check

NAMED = ["docs/report.odt", "docs/budget.ods", "pictures/beach.jpg"]


def prepare(s):
    for rel in NAMED + ["docs/not-named.txt"]:
        s.write(rel, "content")
    now = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
    marks = "".join('<bookmark href="file://%s" added="%s" modified="%s" visited="%s"/>\n'
                    % (s.path(rel), now, now, now) for rel in NAMED)
    s.write(".local/share/recently-used.xbel",
            '<?xml version="1.0" encoding="UTF-8"?>\n<xbel version="1.0">\n' + marks + "</xbel>\n")


def run(s):
    s.focus_list("left")
    s.key("alt+f")
    s.wait(lambda p: p["menus"], "Alt+F opens the File menu")
    s.key("c")            # Start/Stop &collect
    s.wait(lambda p: p.get("collect") and not p["collect"]["busy"] and len(p["collect"]["rows"]) >= 3,
           "the collect view lists the recent files")
    rows = s.probe()["collect"]["rows"]
    for rel in NAMED:
        check(s.path(rel) in rows, "%s is listed: %s" % (rel, rows))
    check(s.path("docs/not-named.txt") not in rows, "a file the list does not name is not collected")
    s.shot("collect view")
    s.key("alt+f")
    s.wait(lambda p: p["menus"], "Alt+F opens the File menu again")
    s.key("x")            # E&xit
    s.app.wait(s.WAIT)
    check(s.app.returncode == 0, "Exit ends the program normally (code %s)" % s.app.returncode)
    check("leftPath" in s.dump("data.sur"), "the store is written on exit")
