"""Enter (or a double click) on a program file does not just run it: a question offers Run,
Open as Text and Cancel; Escape runs nothing, Run runs it."""
import os
from harness import check


def prepare(s):
    p = s.write("docs/photo.jpg", "#!/bin/sh\necho ran > \"$HOME/ran.txt\"\n")
    os.chmod(p, 0o755)


def run(s):
    s.show("left", s.path("docs"))
    s.click_row("left", "photo.jpg")
    s.key("Return")
    m = s.wait_modal("Run Program")
    check(any("program" in t for t in m["texts"]), "the question says it is a program: %s" % m["texts"])
    check({b["text"].replace("&", "") for b in m["buttons"]} >= {"Run", "Open as Text", "Cancel"},
          "Run, Open as Text and Cancel are offered: %s" % m["buttons"])
    s.key("Escape")
    s.wait_no_modal()
    s.alive()
    check(not os.path.exists(s.path("ran.txt")), "Escape ran nothing")
    row = s.row("left", "photo.jpg")
    s.double_click(row["rect"][0] + 40, row["rect"][1] + row["rect"][3] // 2)
    s.wait_modal("Run Program")
    s.click_button("Run")
    s.wait_file("ran.txt", what="Run started the program")
