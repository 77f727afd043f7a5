"""Prints the lines and branches the tests take, from llvm-cov's JSON summary.

    coverage-summary.py SUMMARY.json SOURCE_ROOT

Three tables: by subsystem (the folders each subsystem lives in), by folder,
and by file (the files with the most untaken branches first).
"""
import json
import os
import sys
from collections import OrderedDict

# Subsystem number and name by folder, as the project's layout assigns them.
SUBSYSTEMS = OrderedDict([
    ("app/foundation", (1, "Foundation utilities")),
    ("common/foundation", (1, "Foundation utilities")),
    ("app/items", (2, "Graphic item list and model tree")),
    ("app/graphics", (3, "Graphics primitives")),
    ("app/modelfiles", (4, "Model files")),
    ("controls", (5, "Hosted controls")),
    ("app/view3d", (6, "3D view")),
    ("app/mainwindow", (7, "Main window and panels")),
    ("numlib/gridfile", (8, "Grid file formats")),
    ("numlib/imaging", (9, "Grid imaging")),
    ("numlib/triangulation", (10, "Triangulation and gridding")),
    ("app/sections", (11, "Sections and digitising")),
    ("app/interpretation", (12, "Interpretation features")),
    ("app/modelling", (13, "Modelling nodes")),
    ("app/blockmodel", (14, "Block-model files")),
    ("common/georef", (15, "Georeferenced images")),
    ("gridview/viewer", (16, "Grid viewer control")),
    ("gridview/data", (17, "Grid viewer data and export")),
    ("numlib/geodesy", (18, "Geodesy")),
    ("gridview/coordsys", (19, "Coordinate systems")),
    ("app/presentation", (20, "Presentation output")),
    ("numlib/gridproc", (21, "Grid processing")),
    ("numlib/interp", (22, "Interpolation and contours")),
    ("numlib/transforms", (23, "Potential-field transforms")),
    ("numlib/geomodel", (24, "Geophysical modelling")),
    ("numlib/mt", (25, "MT modelling")),
    ("app/fonts", (26, "Font tables")),
])


def subsystem_of(rel):
    for prefix, sub in SUBSYSTEMS.items():
        if rel == prefix or rel.startswith(prefix + "/"):
            return sub
    return (0, "shared (" + folder_of(rel) + ")")


def folder_of(rel):
    parts = rel.split("/")[:-1]
    return "/".join(parts[:2]) if parts else "."


def pct(covered, count):
    return "%5.1f%%" % (100.0 * covered / count) if count else "   - "


class Tally:
    def __init__(self):
        self.lines = [0, 0]
        self.branches = [0, 0]

    def add(self, summary):
        self.lines[0] += summary["lines"]["covered"]
        self.lines[1] += summary["lines"]["count"]
        self.branches[0] += summary["branches"]["covered"]
        self.branches[1] += summary["branches"]["count"]

    def row(self, name, width):
        lc, ln = self.lines
        bc, bn = self.branches
        return "%-*s %7d/%-7d %s  %7d/%-7d %s  %6d" % (
            width, name, lc, ln, pct(lc, ln), bc, bn, pct(bc, bn), bn - bc)


def table(title, rows, width):
    print()
    print(title)
    print("%-*s %15s %6s  %15s %6s  %6s" % (width, "", "lines", "", "branches", "", "untaken"))
    for name, tally in rows:
        print(tally.row(name, width))


def main():
    summary_path, root = sys.argv[1], os.path.realpath(sys.argv[2])
    with open(summary_path) as f:
        data = json.load(f)
    files = {}
    for entry in data["data"]:
        for item in entry["files"]:
            path = os.path.realpath(item["filename"])
            if not path.startswith(root + os.sep):
                continue
            rel = os.path.relpath(path, root)
            tally = files.setdefault(rel, Tally())
            tally.add(item["summary"])

    by_sub, by_folder, total = {}, {}, Tally()
    for rel, tally in files.items():
        for target, key in ((by_sub, subsystem_of(rel)), (by_folder, folder_of(rel))):
            t = target.setdefault(key, Tally())
            t.lines = [a + b for a, b in zip(t.lines, tally.lines)]
            t.branches = [a + b for a, b in zip(t.branches, tally.branches)]
        total.lines = [a + b for a, b in zip(total.lines, tally.lines)]
        total.branches = [a + b for a, b in zip(total.branches, tally.branches)]

    subs = sorted(by_sub.items(), key=lambda kv: (kv[0][0], kv[0][1]))
    table("By subsystem", [("%2d %s" % key if key[0] else "   " + key[1], t) for key, t in subs]
          + [("   all", total)], 44)
    table("By folder", sorted(by_folder.items()), 28)
    ranked = sorted(files.items(), key=lambda kv: -(kv[1].branches[1] - kv[1].branches[0]))
    table("By file, most untaken branches first", ranked, 64)


if __name__ == "__main__":
    main()
