"""Reads the program's windows as a screen reader does, over AT-SPI.

What the end-to-end accessibility tests share: finding the program on the
accessibility bus, walking a window's tree, and the faults a blind user
would meet in it. Runs with Debian's python3-pyatspi.
"""
import math
import re
import time

import pyatspi

# The items of a table, a list or a chart, which repeat their texts by nature.
ITEM_ROLES = {"table cell", "list item", "tree item", "column header", "row header"}
# The roles a painted widget may have: its own (a chart, a canvas) or, with
# none given, what a plain widget gets.
PAINTED_ROLES = {"chart", "canvas", "image", "filler", "unknown", "panel", "frame", "drawing area"}


def find_app(name, timeout_s=20.0):
    """The program's application object on the bus, once it has a window."""
    end = time.monotonic() + timeout_s
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.2)
    raise RuntimeError("no application '%s' on the accessibility bus" % name)


def find_window(app, title, timeout_s=10.0):
    end = time.monotonic() + timeout_s
    while time.monotonic() < end:
        for window in app:
            if window is not None and window.name == title and showing(window):
                return window
        time.sleep(0.1)
    raise RuntimeError("no window '%s' showing" % title)


def showing(obj):
    try:
        states = obj.getState()
    except Exception:  # gone while we looked
        return False
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def focusable(obj):
    return obj.getState().contains(pyatspi.STATE_FOCUSABLE)


def text_of(obj):
    """What a text interface holds, or ""."""
    try:
        t = obj.queryText()
    except NotImplementedError:
        return ""
    return t.getText(0, t.characterCount)


def walk(obj, depth=0):
    """Every showing object under obj (obj itself first), with its depth."""
    yield obj, depth
    for child in obj:
        if child is not None and showing(child):
            yield from walk(child, depth + 1)


def labelled(obj):
    """Whether a label names the object (Qt names a combo box by its value
    and gives its label as a relation)."""
    return any(r.getRelationType() == pyatspi.RELATION_LABELLED_BY and r.getNTargets() > 0
               for r in obj.getRelationSet())


def path_of(obj):
    """Where an object is: its named ancestors, outermost first."""
    names = []
    parent = obj.parent
    while parent is not None and parent.getRoleName() != "application":
        if parent.name:
            names.append("%s '%s'" % (parent.getRoleName(), parent.name))
        parent = parent.parent
    return " > ".join(reversed(names[:3])) or "the window"


def value_text(obj):
    """A value as Orca says it: as many decimals as the smallest step has."""
    v = obj.queryValue()
    step = v.minimumIncrement
    places = max(0, math.ceil(-math.log10(step))) if 0 < step < 1 else 0
    return "%.*f" % (places, v.currentValue)


def centre(obj):
    e = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x + e.width / 2, e.y + e.height / 2, e


def panel_of(slider, window):
    """The value panel beside a slider: the label with a number in its row,
    nearest to it."""
    _, sy, se = centre(slider)
    best, best_dx = None, None
    for obj, _ in walk(window):
        if obj.getRoleName() != "label" or not re.fullmatch(r"-?\d+(\.\d+)?", obj.name.strip()):
            continue
        x, y, _ = centre(obj)
        if not se.y <= y <= se.y + se.height:
            continue
        dx = min(abs(x - se.x), abs(x - se.x - se.width))
        if best_dx is None or dx < best_dx:
            best, best_dx = obj, dx
    return best


def faults(window):
    """(controls, [fault, ...]) for one window: each focusable control and
    painted widget with no name or no words, names two controls share, a
    focusable frame, a slider that says another value than its panel."""
    controls = []
    problems = []
    # The windows speak English: a name in another script reads as noise.
    if any(ord(c) > 0x2FF for c in window.name):
        problems.append("window '%s': a name an English voice cannot read" % window.name)
    for obj, depth in walk(window):
        if depth == 0:
            continue
        role = obj.getRoleName()
        painted = role in PAINTED_ROLES and obj.childCount == 0
        if not (focusable(obj) or (painted and (obj.name or obj.description))):
            continue
        controls.append(obj)
        label = "%s '%s'" % (role, obj.name)
        if not obj.name.strip():
            problems.append("%s without a name (description '%s', in %s)"
                            % (role, obj.description, path_of(obj)))
        elif "&" in obj.name.replace("&&", ""):
            problems.append("%s: a mnemonic's '&' in its name" % label)
        if role == "frame" and focusable(obj):
            problems.append("%s: a focusable frame (read as nothing)" % label)
        if painted and focusable(obj) and not (obj.description.strip() or text_of(obj).strip()):
            problems.append("%s: a painted widget with no words for what it shows" % label)
        if role == "combo box" and not (obj.description.strip() or labelled(obj)):
            problems.append("%s: only its value, nothing says what it chooses" % label)
        if role == "slider":
            panel = panel_of(obj, window)
            said = value_text(obj)
            if panel is None:
                problems.append("%s: no value panel beside it" % label)
            elif panel.name.strip() != said:
                problems.append("%s says %s where its panel shows %s" % (label, said, panel.name))
    seen = {}
    for obj in controls:
        # A row of tabs reads as the tab it is on.
        reads_as_child = any(c is not None and c.name == obj.name for c in obj)
        if obj.getRoleName() in ITEM_ROLES or reads_as_child:
            continue
        if obj.name.strip():
            seen.setdefault(obj.name.strip(), []).append(obj.getRoleName())
    for name, roles in seen.items():
        if len(roles) > 1:
            problems.append("%d controls named '%s' (%s)" % (len(roles), name, ", ".join(roles)))
    return controls, problems
