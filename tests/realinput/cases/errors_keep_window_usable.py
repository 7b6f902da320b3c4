"""After an error in a file operation the window stays usable: the error is asked in a dialog
that Escape answers, no progress window covers it, and the next key works. Three roads to
an error: F6 of a folder onto a full volume, Ctrl+V of a copied file that is gone by then,
and F2 to a name with "/" in it."""
import os
from harness import check, Skip


def prepare(s):
    s.write("src/big/part1.bin", b"\1" * (600 * 1024))
    s.write("src/big/part2.bin", b"\2" * (600 * 1024))
    s.write("src/paste me.txt", "soon gone")
    s.write("src/plain.txt", "plain")
    s.mkdir("other")
    s.full = s.mount_tmpfs("full", "256k")


def next_key_works(s, side):
    """The window answers the keyboard again: F7 opens its prompt, Escape closes it."""
    s.wait_no_modal("the error dialog is gone")
    s.key("F7")
    s.wait_modal(what="F7 opens the new-folder prompt after the error")
    s.key("Escape")
    s.wait_no_modal("Escape closes the prompt")


def run(s):
    s.show("left", s.path("src"))
    s.show("right", s.path("other"))

    # F2 to a name holding "/": refused with a message, the file keeps its name
    s.click_row("left", "plain.txt")
    s.key("F2")
    s.wait(s.editor_open, "the name editor is open")
    s.type("a/b")
    s.key("Return")
    m = s.wait_modal(what="a message about the name")
    check(any("/" in t for t in m["texts"]), "the message speaks of the name: %s" % m["texts"])
    s.key("Escape")
    check(os.path.exists(s.path("src/plain.txt")), "the file keeps its name")
    next_key_works(s, "left")

    # Ctrl+V of a file removed after it was copied
    s.click_row("left", "paste me.txt")
    s.key("ctrl+c")
    os.remove(s.path("src/paste me.txt"))
    s.focus_list("right")
    s.key("ctrl+v")
    s.wait_modal(what="the missing file is reported")
    s.key("Escape")
    next_key_works(s, "right")
    check(not os.path.exists(s.path("other/paste me.txt")), "nothing was made of the missing file")

    # F6 of a folder onto a full volume
    if not s.full:
        raise Skip("cannot mount a small tmpfs here; the full-volume road was not tried")
    s.show("right", s.full)
    s.click_row("left", "big")
    s.key("F6")
    s.wait_modal("Move Files")
    s.key("Return")
    m = s.wait_modal(what="the full volume is reported")
    check(not [w for w in s.probe()["windows"] if w["visible"] and w["modal"] and w["title"] != m["title"]],
          "no other modal window stands over the question")
    s.key("Escape")
    next_key_works(s, "left")
    # a move that could not finish loses nothing
    for part in ("part1.bin", "part2.bin"):
        p = s.path("src/big/" + part)
        check(os.path.exists(p) and os.path.getsize(p) == 600 * 1024, "the source keeps %s whole" % part)
    s.wait(lambda p: not p["operations"], "the operations panel is empty again")
