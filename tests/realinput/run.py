#!/usr/bin/env python3
"""Runs one real-input case: run.py --binary QUILLET --case cases/NAME.py [--shots DIR]

The case file defines run(s), which gets a started Session (see harness.py). On failure the
screen is kept as a PNG in the shots folder, and the window's last report and the program's
output are printed for the log.
"""
import argparse
import importlib.util
import json
import os
import shutil
import sys
import traceback

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", required=True)
    ap.add_argument("--case", required=True)
    ap.add_argument("--shots", default=os.path.join(os.getcwd(), "realinput-shots"))
    a = ap.parse_args()
    for tool in ("Xvfb", "xdotool", "import"):
        if not shutil.which(tool):
            print("missing %s: run scripts/install-deps" % tool)
            return 1
    name = os.path.splitext(os.path.basename(a.case))[0]
    spec = importlib.util.spec_from_file_location("case_" + name, a.case)
    mod = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(mod)
    s = harness.Session(os.path.abspath(a.binary), name, a.shots)
    ok = False
    try:
        if getattr(mod, "AUTOSTART", True):
            s.start_x()
            if hasattr(mod, "prepare"):
                mod.prepare(s)
            s.start()
        mod.run(s)
        ok = True
        print("PASS %s" % name)
    except harness.Skip as e:
        ok = True
        print("SKIP %s: %s" % (name, e))
    except Exception:
        traceback.print_exc()
        try:
            print("screen kept in %s" % s.shot("failure"))
            print("last window report: %s" % json.dumps(s.probe())[:6000])
        except Exception as e:  # the report is a help, never the failure
            print("no screenshot: %s" % e)
    finally:
        s.stop()
        try:
            with open(s.log_file, "rb") as f:
                out = f.read().decode(errors="replace")
            if out.strip() and not ok:
                print("---- quillet output ----\n%s" % out[-8000:])
            if "ERROR: AddressSanitizer" in out or "runtime error:" in out:
                print("---- sanitizer report in quillet's output ----\n%s" % out[-8000:])
                ok = False
        except OSError:
            pass
        s.cleanup()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
