"""The keys users bring from other file managers: Ctrl+H shows and hides names beginning with
"." (and the next start keeps the choice), Ctrl+L puts the active pane's folder in the location entry (Enter goes to a typed one),
Ctrl+R refreshes, Ctrl+Q quits after saving the store."""
import os
from harness import check


def prepare(s):
    s.write("k/.secret", "s")
    s.write("k/plain.txt", "p")
    s.write("elsewhere/.kept", "k")


def names(p, side="left"):
    return [r["name"] for r in p[side]["rows"]]


def run(s):
    s.show("left", s.path("k"))
    s.focus_list("left")
    check(".secret" not in names(s.probe()), "names beginning with a dot are hidden at first")
    s.key("ctrl+h")
    s.wait(lambda p: ".secret" in names(p), "Ctrl+H shows .secret")
    s.key("ctrl+h")
    s.wait(lambda p: ".secret" not in names(p) and "plain.txt" in names(p), "Ctrl+H hides it again")
    s.write("k/new.txt", "n")
    s.key("ctrl+r")
    s.wait(lambda p: "new.txt" in names(p), "Ctrl+R lists the new file")
    s.key("ctrl+l")
    s.wait(lambda p: p["focus"] == "QLineEdit:LocationEntry", "Ctrl+L focuses the location entry")
    s.type(s.path("elsewhere"))
    s.key("Return")
    s.wait(lambda p: p["left"]["folder"].rstrip("/") == s.path("elsewhere"), "Enter goes to the typed folder")
    s.focus_list("left")
    s.key("ctrl+h")
    s.wait(lambda p: ".kept" in names(p), "Ctrl+H shows .kept")
    s.key("ctrl+q")
    s.app.wait(s.WAIT)
    check(s.app.returncode == 0, "Ctrl+Q ends the program normally")
    check(s.dump("data.sur")["leftPath"].rstrip("/") == s.path("elsewhere"), "the store was saved on the way out")
    s.start([])
    s.wait(lambda p: p["left"]["folder"].rstrip("/") == s.path("elsewhere") and ".kept" in names(p),
           "the next start shows names beginning with a dot again")
