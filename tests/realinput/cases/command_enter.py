"""F4 opens the command page with the caret in the input; a typed text runs with Enter (not
only with the OK button), and a folder typed after L1/R1 is shown in that pane."""
from harness import check


def prepare(s):
    s.mkdir("there/inner")


def run(s):
    s.key("F4")
    s.wait(lambda p: p["panel"]["visible"] and s.input_focused(p), "F4 puts the caret in the input")
    s.type("ECHO 6*7")
    s.key("Return")
    s.wait(lambda p: any("42" in l for l in p["panel"]["lines"]), "Enter runs the text and the panel shows 42")
    # the input keeps the text; Enter again runs it again
    n = len(s.probe()["panel"]["lines"])
    s.key("Return")
    s.wait(lambda p: len(p["panel"]["lines"]) > n, "a second Enter runs it again")
    s.show("right", s.path("there"))
    s.show("left", s.path("there/inner"))
