#!/usr/bin/env python3
"""The floors of src/ and the includes that cross them.

Each folder of src/ stands on one floor. A file may include from its own folder and from
the floors below its own, never from a floor above nor from another folder of its floor.
Below the platform no file names an operating-system or toolkit header (a .h in angle
brackets, or a Qt one); above it only winui/, the Win32 program itself, names the
operating system. Run without arguments it checks every file under src/ and exits 1
on the first crossing it prints; with --list it prints the floors and what each includes.

    scripts/check-floors.py          # the check (ctest runs it as `floors`)
    scripts/check-floors.py --list   # each floor, its folders, and the folders they include
"""

import pathlib
import re
import sys

# Lowest first. Each floor's folders under src/, and the CMake library it builds.
FLOORS = [
    ("data and formats", ["settings", "format"], "vx20_data"),
    ("line and files", ["port", "image"], "vx20_line"),
    ("protocol engines", ["protocol"], "vx20_protocol"),
    ("transfers", ["transfer"], "vx20_transfer"),
    ("platforms", ["platform"], "vx20_platform"),
    ("dialogs", ["dialogs"], "vx20_dialogs"),
    ("front ends", ["cli", "ui", "winui", "box"], "vx20_cli, vx20_ui, vx20_winui, vx20_box"),
]
PLATFORM_FLOOR = 4  # from here on a file may name the operating system...
OS_FREE_ABOVE = {"dialogs", "cli", "ui", "box"}  # ...but these do not
SOURCE_SUFFIXES = {".h", ".cpp"}
QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ANGLED = re.compile(r"^\s*#\s*include\s+<([^>]+)>")


def floor_of(folder):
    for index, (_, folders, _) in enumerate(FLOORS):
        if folder in folders:
            return index
    return None


def includes(path):
    quoted, angled = [], []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        match = QUOTED.match(line)
        if match:
            quoted.append((number, match.group(1)))
        match = ANGLED.match(line)
        if match:
            angled.append((number, match.group(1)))
    return quoted, angled


def sources(src):
    return sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())


def check(src):
    problems = []
    for path in sources(src):
        relative = path.relative_to(src)
        folder = relative.parts[0]
        own = floor_of(folder)
        if own is None:
            if len(relative.parts) > 1:
                problems.append(f"src/{relative}: folder {folder}/ stands on no floor")
            continue
        quoted, angled = includes(path)
        for number, target in quoted:
            target_folder = target.split("/")[0] if "/" in target else folder
            if target_folder == folder:
                continue
            theirs = floor_of(target_folder)
            if theirs is None:
                problems.append(f"src/{relative}:{number}: includes {target}, on no floor")
            elif theirs > own:
                problems.append(
                    f"src/{relative}:{number}: includes {target}, which climbs from "
                    f"{FLOORS[own][0]} to {FLOORS[theirs][0]}")
            elif theirs == own:
                problems.append(
                    f"src/{relative}:{number}: includes {target}, another folder of the "
                    f"{FLOORS[own][0]} floor")
        for number, target in angled:
            if own < PLATFORM_FLOOR and (target.endswith(".h") or target.startswith("Q")):
                problems.append(
                    f"src/{relative}:{number}: includes <{target}>: below the platform no "
                    "file names the operating system or a toolkit")
            elif folder in OS_FREE_ABOVE and target.endswith(".h"):
                problems.append(
                    f"src/{relative}:{number}: includes <{target}>: {folder}/ reaches the "
                    "operating system only through platform/")
    return problems


def listing(src):
    used = {}
    for path in sources(src):
        relative = path.relative_to(src)
        folder = relative.parts[0]
        if floor_of(folder) is None:
            continue
        for _, target in includes(path)[0]:
            if "/" in target and target.split("/")[0] != folder:
                used.setdefault(folder, set()).add(target.split("/")[0])
    for index, (name, folders, library) in enumerate(FLOORS):
        print(f"{index + 1} {name} ({library})")
        for folder in folders:
            below = sorted(used.get(folder, set()), key=lambda f: (floor_of(f), f))
            print(f"    {folder}/ includes: {', '.join(f + '/' for f in below) or 'nothing'}")


def main():
    src = pathlib.Path(__file__).resolve().parent.parent / "src"
    if sys.argv[1:] == ["--list"]:
        listing(src)
        return 0
    if sys.argv[1:]:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    problems = check(src)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) cross the floors: see scripts/check-floors.py")
        return 1
    print(f"floors: every include of {len(sources(src))} files stays on its floor or below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
