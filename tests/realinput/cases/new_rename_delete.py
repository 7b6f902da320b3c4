"""F7 makes a folder from its prompt, F2 renames in place with Enter, Delete moves the
selected file to the Trash; the list follows each change."""
import os
from harness import check


def prepare(s):
    s.write("work/old.txt", "data")
    s.write("work/trash me.txt", "bye")


def run(s):
    s.show("left", s.path("work"))
    s.focus_list("left")
    s.key("F7")
    s.wait_modal(what="the new-folder prompt opens")
    s.key("ctrl+a")
    s.type("made by F7")
    s.key("Return")
    s.wait_no_modal()
    s.wait_file("work/made by F7")
    check(os.path.isdir(s.path("work/made by F7")), "F7 made a folder")

    s.click_row("left", "old.txt")
    s.key("F2")
    s.wait(s.editor_open, "the name editor has the focus")
    s.type("new")          # the name without its extension is selected: typing replaces it
    s.key("Return")
    s.wait_file("work/new.txt")
    s.wait_file("work/old.txt", exists=False)
    s.wait(lambda p: any(r["name"] == "new.txt" and r["current"] for r in p["left"]["rows"]),
           "the renamed row is the current one")

    s.click_row("left", "trash me.txt")
    s.key("Delete")
    s.wait_file("work/trash me.txt", exists=False)
    s.wait_file(os.path.join(s.data_home, "Trash/files/trash me.txt"))
    s.alive()
