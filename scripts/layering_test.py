#!/usr/bin/env python3
"""Holds the sources to the layering the build declares.

    layering_test.py LAYERS_FILE SRC_DIR

LAYERS_FILE (written by src/CMakeLists.txt into the build folder) has a line
per library or program: target|folder|archive|dependencies (targets without
the vellicord_ prefix, comma-separated). Two checks, each naming every fault:

- includes: a folder's sources (tests aside) include headers only of its own
  folder and of the folders of the libraries it links, directly or through
  them;
- symbols: a library's undefined symbols that some project library defines
  are defined in the library itself or in one it links. A use across the
  layering that the includes do not show (a declaration written by hand)
  is caught here.

Exit status 0 when the layering holds, 1 with the faults listed otherwise.
"""
import os
import re
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def read_layers(path):
    layers = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            target, folder, archive, deps = line.split("|")
            deps = ["vellicord_" + d for d in deps.split(",") if d]
            layers.append((target, folder, archive, deps))
    return layers


def closure(target, deps_of):
    seen, todo = set(), [target]
    while todo:
        t = todo.pop()
        for d in deps_of.get(t, []):
            if d not in seen:
                seen.add(d)
                todo.append(d)
    return seen


def nm(archive, *flags):
    out = subprocess.run(["nm", "-P", *flags, archive], check=True,
                         capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) >= 2 and not line.endswith(":"):
            rows.append((parts[0], parts[1]))
    return rows


def demangled(lines):
    """The faults with C++ names readable, where c++filt is at hand."""
    try:
        return subprocess.run(["c++filt"], input="\n".join(lines), check=True,
                              capture_output=True, text=True).stdout.splitlines()
    except OSError:
        return lines


def main():
    layers_file, src = sys.argv[1], sys.argv[2]
    layers = read_layers(layers_file)
    deps_of = {t: deps for t, _, _, deps in layers}
    folder_of = {t: folder for t, folder, _, _ in layers}
    faults = []

    # Includes, folder by folder.
    allowed = {}
    for target, folder, _, _ in layers:
        ok = allowed.setdefault(folder, {folder})
        ok.update(folder_of[d].split("/")[0] for d in closure(target, deps_of) if d in folder_of)
        ok.add(folder.split("/")[0])
    known = {f.split("/")[0] for f in allowed}
    for entry in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, entry)) and entry not in known:
            if any(n.endswith(".cpp") for n in os.listdir(os.path.join(src, entry))):
                faults.append(f"src/{entry}: a folder of sources no library declares")
    for folder, ok in sorted(allowed.items()):
        path = os.path.join(src, folder)
        for name in sorted(os.listdir(path)):
            if not name.endswith((".cpp", ".h")) or "test" in name:
                continue
            with open(os.path.join(path, name), encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and m.group(1) in known and m.group(1) not in ok:
                        faults.append(f"src/{folder}/{name}:{number}: includes {m.group(1)}/, "
                                      f"which src/{folder} does not link")

    # Symbols, library by library.
    archives = {t: a for t, _, a, _ in layers if a}
    defined = {t: nm(a, "--defined-only") for t, a in archives.items()}
    strong = {}
    for t, rows in defined.items():
        for sym, kind in rows:
            if kind in "TDBRGSC":
                strong.setdefault(sym, set()).add(t)
    for t, a in sorted(archives.items()):
        own = {t} | closure(t, deps_of)
        reachable = set()
        for o in own:
            reachable.update(sym for sym, _ in defined.get(o, []))
        for sym, _ in nm(a, "--undefined-only"):
            if sym in reachable or sym not in strong:
                continue
            where = ", ".join(sorted(strong[sym]))
            faults.append(f"{t} uses {sym}, defined in {where}, which it does not link")

    for fault in demangled(faults):
        print(fault)
    if faults:
        print(f"{len(faults)} uses across the layering")
        return 1
    print(f"the layering holds: {len(layers)} libraries and programs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
