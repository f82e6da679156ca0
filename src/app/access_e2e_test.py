"""Walks every window and dialog of the program as Orca reads it.

  access_e2e_test.py SCREENSHOTS_TOOL TABLE

Started inside a private session bus with the accessibility bus running
(access_e2e_test.sh). The screenshots tool, on its tour, stops at each of
its pictures; each stop's window is read and its faults listed. Prints, per
window, how many of its controls lack a usable name; fails on any fault.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import access_tree  # noqa: E402


def main():
    tool, table = sys.argv[1], sys.argv[2]
    proc = subprocess.Popen([tool, os.environ.get("TMPDIR", "/tmp"), "--tour", "--table", table],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    app = None
    failed = 0
    walked = set()
    total = unnamed_total = 0
    for line in proc.stdout:
        if not line.startswith("SCENE "):
            continue
        scene, title = line[len("SCENE "):].rstrip("\n").split("\t", 1)
        if app is None:
            app = access_tree.find_app("Vellicord")
        window = access_tree.find_window(app, title)
        if scene not in walked:
            walked.add(scene)
            controls, problems = access_tree.faults(window)
            unnamed = sum(1 for p in problems if "without a name" in p)
            total += len(controls)
            unnamed_total += unnamed
            print("%-24s %-22s %3d of %3d controls without a name, %d faults"
                  % (scene, "'" + title + "'", unnamed, len(controls), len(problems)))
            for p in problems:
                print("    " + p)
            failed += len(problems)
        proc.stdin.write("next\n")
    rc = proc.wait()
    print("all windows: %d of %d controls without a name" % (unnamed_total, total))
    if rc != 0:
        print("FAIL: the tour ended with status %d" % rc)
        return 1
    if failed:
        print("FAIL: %d faults" % failed)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
