"""A file dragged with the mouse from one pane onto the other is copied there (another
volume) or moved (the same volume, as here)."""
import os
from harness import check


def prepare(s):
    s.write("from/dragged.txt", "drag")
    s.mkdir("to")


def run(s):
    s.show("left", s.path("from"))
    s.show("right", s.path("to"))
    s.click_row("left", "dragged.txt")
    row = s.row("left", "dragged.txt")
    x1, y1 = row["rect"][0] + 40, row["rect"][1] + row["rect"][3] // 2
    r = s.pane("right")["rect"]
    s.drag(x1, y1, r[0] + r[2] // 2, r[1] + r[3] - 30)
    s.wait_file("to/dragged.txt")
    s.wait_file("from/dragged.txt", exists=False)
    check(open(s.path("to/dragged.txt")).read() == "drag", "the dropped file holds its data")
    s.wait(lambda p: any(x["name"] == "dragged.txt" for x in p["right"]["rows"]), "the right pane lists it")
    s.alive()
