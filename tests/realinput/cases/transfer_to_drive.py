"""The one-key transfer and the way back from the window: a volume declared removable in the
data folder serves as the drive. The collect view (File > Start/Stop collect) lists the home's
recent files; its "Copy to" asks for the folder on the drive, the transfer view's rows turn
"OK" and its caption says "Copy completed" once the drive holds them (verified); one original
is then lost, and File > Fast Restore brings it back from the drive while the files still on
the computer are left as they are. Another one is lost, and "Copy Newer" brings back only it,
asking nothing about the files as new here as on the drive."""
import os
import time

from harness import check

NAMED = ["docs/report.odt", "docs/budget.ods", "pictures/beach.jpg"]


def prepare(s):
    for rel in NAMED:
        s.write(rel, "content of " + rel)
    now = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
    marks = "".join('<bookmark href="file://%s" added="%s" modified="%s" visited="%s"/>\n'
                    % (s.path(rel), now, now, now) for rel in NAMED)
    s.write(".local/share/recently-used.xbel",
            '<?xml version="1.0" encoding="UTF-8"?>\n<xbel version="1.0">\n' + marks + "</xbel>\n")
    # a volume of its own where mounting is allowed, else a folder that holds something
    if not s.mount_tmpfs("STICK", "4m"):
        s.mkdir("STICK")
    s.write("STICK/readme.txt", "the stick")
    s.write(".local/share/Quillet/removable-drives.conf", "# the test's stick\n%s\n" % s.path("STICK"))


def left_view(s, name, cond=lambda v: True, what=None):
    p = s.wait(lambda p: (p.get("leftView") or {}).get("class", "").endswith(name) and cond(p["leftView"]),
               what or "the %s shows" % name)
    return p["leftView"]


def rows(view):
    return view["lists"][0]["rows"] if view.get("lists") else []


def button(window, name):
    for b in window["buttons"]:
        if b["name"] == name:
            return b
    raise AssertionError("no button %s in %s" % (name, [b["name"] for b in window["buttons"]]))


def run(s):
    s.focus_list("left")
    s.key("alt+v")
    s.wait(lambda p: p["menus"], "Alt+V opens the View menu")
    s.key("Down", "Down", "Return")  # Mobile Driver Bar, the third item
    bar = s.wait(lambda p: p.get("driveBar") and p["driveBar"]["visible"] and p["driveBar"]["buttons"],
                 "the drive bar shows")["driveBar"]
    bar = s.wait(lambda p: p.get("driveBar") and p["driveBar"]["buttons"], "the drive bar shows")["driveBar"]
    drive = [b for b in bar["buttons"] if b["name"].startswith("Drive")]
    check(drive and drive[0]["text"] == "STICK" and drive[0]["checked"], "the stick is the chosen drive: %s" % drive)
    verify = button(bar, "Verify1031")
    s.click_rect(verify["rect"])
    s.wait(lambda p: button(p["driveBar"], "Verify1031")["checked"], "Verify is ticked")

    s.focus_list("left")
    s.key("alt+f")
    s.wait(lambda p: p["menus"], "Alt+F opens the File menu")
    s.key("c")  # Start/Stop &collect
    s.wait(lambda p: p.get("collect") and not p["collect"]["busy"] and len(p["collect"]["rows"]) >= 3,
           "the collect view lists the recent files")
    view = left_view(s, "CCollect")
    s.click_rect(button(view, "collectCopyTo")["rect"])

    dest = s.path("STICK/set1")
    dialog = s.wait_modal("Copy to")
    check(dialog["edits"] and dialog["edits"][0].startswith(s.path("STICK/Quillet_")),
          "the proposed destination is a dated folder on the stick: %s" % dialog["edits"])
    s.key("ctrl+a")
    s.type(dest)
    s.key("Return")
    s.wait_no_modal()
    view = left_view(s, "CCopyToUSBView",
                     lambda v: any(t.startswith("Copy completed") for t in v["texts"]),
                     "the transfer view says the copy is complete")
    got = {r["texts"][0]: r["texts"][2] for r in rows(view)}
    for rel in NAMED:
        check(got.get(s.path(rel)) == "OK", "the row of %s is OK: %s" % (rel, got))
    check(any("verified" in t for t in view["texts"]), "the caption says the copy was verified: %s" % view["texts"])
    for rel in NAMED:
        with open(os.path.join(dest, os.path.basename(rel))) as f:
            check(f.read() == "content of " + rel, "%s reached the stick whole" % rel)
    check(os.path.isfile(os.path.join(dest, "tallow.log")) and os.path.isfile(os.path.join(dest, "tallow.sum")),
          "the log and the manifest are beside the files")
    s.shot("transfer view")

    # one original is lost; the way back brings it from the stick
    os.unlink(s.path(NAMED[0]))
    s.activate()
    s.key("alt+f")
    s.wait(lambda p: p["menus"], "Alt+F opens the File menu")
    s.key("Down", "Down", "Return")  # Fast Restore, below Start/Stop collect
    view = left_view(s, "CCopyToPCView", lambda v: len(rows(v)) == 3, "Fast Restore lists the set's files")
    lost = [r for r in rows(view) if r["texts"][1] == s.path(NAMED[0])]
    check(lost and lost[0]["ticked"], "the lost file's row goes back where it came from, ticked: %s" % rows(view))
    check(lost[0]["texts"][2] == "not on this computer", "its row says so: %s" % lost[0]["texts"])
    s.shot("fast restore")
    s.click_rect([b for b in view["buttons"] if b["text"] == "Restore"][0]["rect"])
    # the two files still on the computer are not replaced without asking: the decision dialog
    # lists them, and Cancel leaves them as they are
    ask = s.wait(lambda p: [w for w in p["windows"] if w["title"] == "Exceptionally Infomation"
                            and len(rows(w)) == 2], "the decision dialog lists the two files")
    ask = [w for w in ask["windows"] if w["title"] == "Exceptionally Infomation"][0]
    s.click_button("Cancel", window=ask)
    s.wait(lambda p: os.path.exists(s.path(NAMED[0])), "the lost file is back")
    left_view(s, "CCopyToPCView", lambda v: "Restore ended: 1 restored, 0 failed, 2 left." in v["texts"], "the restore ends")
    with open(s.path(NAMED[0])) as f:
        check(f.read() == "content of " + NAMED[0], "it came back whole")
    for rel in NAMED[1:]:
        with open(s.path(rel)) as f:
            check(f.read() == "content of " + rel, "%s is left as it was" % rel)

    # one more original is lost: "Copy Newer" takes only the rows whose file here is missing or
    # older than the drive's copy, so it brings that file back and asks about nothing
    os.unlink(s.path(NAMED[1]))
    view = left_view(s, "CCopyToPCView")
    s.click_rect(button(view, "CopyNewer1030")["rect"])
    s.wait(lambda p: os.path.exists(s.path(NAMED[1])), "Copy Newer brings the second lost file back")
    view = left_view(s, "CCopyToPCView", lambda v: "Restore ended: 1 restored, 0 failed, 2 left." in v["texts"],
                     "the copy of the newer ends")
    ticked = [r["texts"][1] for r in rows(view) if r.get("ticked")]
    check(ticked == [s.path(NAMED[1])], "only the lost file's row was taken: %s" % rows(view))
    check(not [w for w in s.probe()["windows"] if w["title"] == "Exceptionally Infomation"],
          "nothing was asked about the files as new here as on the drive")
    for rel in NAMED:
        with open(s.path(rel)) as f:
            check(f.read() == "content of " + rel, "%s is whole" % rel)
    s.alive()
