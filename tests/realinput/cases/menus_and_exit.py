"""The menus open by their keyboard accelerators (Alt+letter, then the item's letter):
View > Equal Panes shows the active pane's folder in the other pane, View > Swap Panes
(its "S" is shared with Status Bar: a second S moves on, Enter takes it) exchanges the
panes, and File > Exit ends the program after saving the store with both panes' folders."""
from harness import check


def prepare(s):
    s.mkdir("one")
    s.mkdir("two")
    s.mkdir("three")


def run(s):
    s.show("left", s.path("one"))
    s.show("right", s.path("two"))
    s.focus_list("left")
    s.key("alt+v")
    s.wait(lambda p: p["menus"], "Alt+V opens the View menu")
    s.key("e")            # &Equal Panes
    s.wait(lambda p: p["right"]["folder"].rstrip("/") == s.path("one"), "Equal Panes showed one on the right")
    s.show("right", s.path("three"))
    s.focus_list("left")
    s.key("alt+v")
    s.wait(lambda p: p["menus"], "Alt+V opens the View menu again")
    s.key("s", "s", "Return")     # &Status Bar, then &Swap Panes
    s.wait(lambda p: p["left"]["folder"].rstrip("/") == s.path("three") and
           p["right"]["folder"].rstrip("/") == s.path("one"), "Swap Panes exchanged the panes")
    s.focus_list("left")
    s.key("alt+f")
    s.wait(lambda p: p["menus"], "Alt+F opens the File menu")
    s.key("x")            # E&xit
    s.app.wait(s.WAIT)
    check(s.app.returncode == 0, "Exit ends the program normally (code %s)" % s.app.returncode)
    store = s.dump("data.sur")
    left, right = store["leftPath"].rstrip("/"), store["rightPath"].rstrip("/")
    check(left == s.path("three") and right == s.path("one"),
          "the store keeps the panes' folders: %s %s" % (left, right))
