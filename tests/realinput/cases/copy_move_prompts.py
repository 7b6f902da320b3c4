"""F5 and F6 open their prompts with the other pane's folder; Enter in the prompt copies,
the prompt's own key (F6) confirms a move; Escape in a prompt changes nothing."""
import os
from harness import check


def prepare(s):
    s.write("src/copied.txt", "copy me")
    s.write("src/moved.txt", "move me")
    s.write("src/kept.txt", "stay")
    s.mkdir("dst")


def run(s):
    s.show("left", s.path("src"))
    s.show("right", s.path("dst"))
    s.click_row("left", "copied.txt")
    s.key("F5")
    m = s.wait_modal("Copy Files")
    check(s.path("dst/copied.txt") in m["edits"], "the copy prompt proposes the other pane: %s" % m["edits"])
    s.key("Return")
    s.wait_no_modal()
    s.wait_file("dst/copied.txt")
    check(open(s.path("dst/copied.txt")).read() == "copy me", "the copy holds the data")
    check(os.path.exists(s.path("src/copied.txt")), "a copy keeps its source")

    s.click_row("left", "moved.txt")
    s.key("F6")
    s.wait_modal("Move Files")
    s.key("F6")
    s.wait_no_modal()
    s.wait_file("dst/moved.txt")
    s.wait_file("src/moved.txt", exists=False)
    s.wait(lambda p: not any(r["name"] == "moved.txt" for r in p["left"]["rows"]), "the moved row leaves the list")

    s.click_row("left", "kept.txt")
    s.key("F5")
    s.wait_modal("Copy Files")
    s.key("Escape")
    s.wait_no_modal()
    s.alive()
    check(not os.path.exists(s.path("dst/kept.txt")), "Escape in the prompt copies nothing")
