"""F7 makes a folder from its prompt, F2 renames in place with Enter, Delete moves the
selected file to the Trash, Shift+Delete deletes for good after asking (Escape keeps the file);
the list follows each change."""
import os
from harness import check


def prepare(s):
    s.write("work/old.txt", "data")
    s.write("work/trash me.txt", "bye")
    s.write("work/for good.txt", "gone")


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

    s.click_row("left", "for good.txt")
    s.key("shift+Delete")
    s.wait_modal(what="Shift+Delete asks before deleting for good")
    s.key("Escape")
    s.wait_no_modal()
    check(os.path.exists(s.path("work/for good.txt")), "Escape keeps the file")
    s.key("shift+Delete")
    s.wait_modal(what="Shift+Delete asks again")
    s.key("alt+y")
    s.wait_no_modal()
    s.wait_file("work/for good.txt", exists=False)
    check(not os.path.exists(os.path.join(s.data_home, "Trash/files/for good.txt")),
          "a file deleted for good is not in the Trash")
    s.alive()
