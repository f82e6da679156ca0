"""Finds what the program announces on the accessibility bus, as Orca would
take it.

  announce_e2e_test.py SCREENSHOTS_TOOL TABLE

Started as access_e2e_test.py is. The screenshots tool's tour checks a
practice copy and keys "CQ CQ DE JA1ABC JA1ABC PSE K" on the sending page;
meanwhile every event a screen reader speaks from is recorded: a focus move,
a notification that shows (what Orca 43 reads of live text), an
announcement (Qt 6.8 and later). The check must move the focus
to the result view and announce the score and the verdict; the arrow keys on the statistics'
accuracy chart must move the focus along its bars; the keying must announce
each decoded character, in order.
"""
import os
import subprocess
import sys

from gi.repository import GLib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import access_tree  # noqa: E402
import pyatspi  # noqa: E402

# What Orca speaks from, in the order it came.
# An event belongs to the scene the tool stops at next: it makes the scene's
# events before it says which scene it stops at.
events = []   # (segment, "focus" or "live", the source's name, the text said)
arrived = [0]  # events of any kind
segment = [0]  # one a stop, counted as each is left
scenes = {}    # segment: its scene


def on_event(event):
    arrived[0] += 1
    kind = event.type
    if not event.detail1 and not kind.startswith("object:announcement"):
        return  # a focus lost, a widget hidden: nothing said
    try:
        name = event.source.name
        role = event.source.getRoleName()
    except Exception:  # gone before it was read
        return
    if kind.startswith("object:state-changed:focused"):
        events.append((segment[0], "focus", name, name))
    elif kind.startswith("object:state-changed:showing"):
        # Orca speaks a notification as it shows.
        if role == "notification":
            events.append((segment[0], "live", name, name))
    elif kind.startswith("object:announcement"):
        events.append((segment[0], "live", name, str(event.any_data)))


def main():
    tool, table = sys.argv[1], sys.argv[2]
    seen = [0]
    pyatspi.Registry.registerEventListener(
        on_event, "object:state-changed:focused", "object:state-changed:showing",
        "object:announcement")
    proc = subprocess.Popen([tool, os.environ.get("TMPDIR", "/tmp"), "--tour", "--table", table],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    # A scene is left once its events have come in: after half a second
    # without one (at most ten seconds).
    waited = [0]

    def answer():
        waited[0] += 1
        if arrived[0] != seen[0] and waited[0] < 20:
            seen[0] = arrived[0]
            return True
        segment[0] += 1
        proc.stdin.write("next\n")
        return False

    def on_line(source, condition):
        line = proc.stdout.readline()
        if not line:
            pyatspi.Registry.stop()
            return False
        if line.startswith("SCENE "):
            scenes[segment[0]] = line[len("SCENE "):].split("\t", 1)[0]
            seen[0], waited[0] = -1, 0
            GLib.timeout_add(500, answer)
        return True

    GLib.io_add_watch(proc.stdout, GLib.IO_IN | GLib.IO_HUP, on_line)
    pyatspi.Registry.start()
    proc.wait()

    failed = []
    by_scene = {}
    for s, kind, name, text in events:
        by_scene.setdefault(scenes.get(s, "the end"), []).append((kind, name, text))
    for s in ("practice-result", "send-practice"):
        print("%s:" % s)
        for kind, name, text in by_scene.get(s, []):
            print("    %-5s %-40s %s" % (kind, "'" + name + "'", text.strip()[:90]))

    # The check: the focus on the result view, then the score and verdict.
    result = by_scene.get("practice-result", [])
    view = "The sent text and your copy, aligned"
    at = next((i for i, e in enumerate(result) if e[0] == "focus" and e[1] == view), None)
    if at is None:
        failed.append("the check did not move the focus to the result view")
    elif not any(k == "live" and "Accuracy" in t and "%" in t for k, n, t in result[at:]):
        failed.append("the check's score was not announced on the result view")
    # The statistics' bars, gone along by the arrow keys: each a focus.
    bars = [n for k, n, t in by_scene.get("practice-stats", []) if k == "focus" and " sent" in n]
    print("practice-stats: the bars reached %s" % bars)
    if len(bars) != 2 or not all(":" in b and "%" in b for b in bars):
        failed.append("the arrow keys on the accuracy chart did not move the focus along its bars")
    # The keying: every character, in order, as the page decoded it.
    said = "".join(t.strip() for k, n, t in by_scene.get("send-practice", [])
                   if k == "live" and len(t.strip()) <= 4)
    want = "CQCQDEJA1ABCJA1ABCPSE"
    if want not in said:
        failed.append("the decoded characters announced were '%s', not '%s'" % (said, want))
    for f in failed:
        print("FAIL: " + f)
    return 1 if failed or proc.returncode else 0


if __name__ == "__main__":
    sys.exit(main())
