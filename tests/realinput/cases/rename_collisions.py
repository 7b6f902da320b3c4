"""F2 onto the name of another item is refused (no "b (2).txt"), and so are "." and "..";
after a rename the selection is on the renamed item, so the next key acts on it."""
import os
from harness import check


def prepare(s):
    s.write("r/a.txt", "A")
    s.write("r/b.txt", "B")


def rename(s, old, typed):
    s.click_row("left", old)
    s.key("F2")
    s.wait(s.editor_open, "the name editor is open")
    s.key("ctrl+a")
    s.type(typed)
    s.key("Return")


def run(s):
    s.show("left", s.path("r"))
    for typed in ("b.txt", "..", "."):
        rename(s, "a.txt", typed)
        m = s.wait_modal(what="renaming a.txt to %s is refused" % typed)
        s.key("Escape")
        s.wait_no_modal()
        check(sorted(os.listdir(s.path("r"))) == ["a.txt", "b.txt"], "nothing was renamed: %s" % os.listdir(s.path("r")))
    rename(s, "a.txt", "c.txt")
    s.wait_file("r/c.txt")
    s.wait(lambda p: [r["name"] for r in p["left"]["rows"] if r["current"]] == ["c.txt"],
           "the renamed item is the current row")
    # the next Delete hits the renamed file, not its neighbour
    s.key("Delete")
    s.wait_file("r/c.txt", exists=False)
    check(open(s.path("r/b.txt")).read() == "B", "b.txt is untouched")
