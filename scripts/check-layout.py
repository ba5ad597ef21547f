#!/usr/bin/python3
"""Holds the folders to the README's map (the "uses" column of its Layout table).

    /usr/bin/python3 scripts/check-layout.py

Each folder of the program (app/, cipher/, ..., platform/X/, X/forms/) is one library. Fails,
naming each place, when
  - a source includes a header of another folder that the folder's row does not name;
  - a CMake file links one project library to another along an edge the map does not name, or
    the map names an edge that no CMake file links or that no include uses;
  - a header includes another folder's header while its library links that folder PRIVATE:
    whoever includes the header needs the other folder's headers too;
  - a folder has no row, a row names no folder, or the map goes round in a circle.
tests/ and bench/ are left out: a test sets its case up with whatever folder makes it (a key set
from system/ for a cipher test, the main window for an editor walk), and no folder of the
program may include them, since the map names them nowhere.
"""
import re
import sys
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
PROGRAM = ["app", "cipher", "editor", "ftp", "installer", "platform", "system"]
# Rows for what is not a library of the program: they name no edges to check.
UNCHECKED = {"tests", "bench", "scripts"}


def folder_name(path):
    return path.relative_to(TOP).as_posix()


def program_folders():
    """Every folder of the program that holds sources."""
    found = set()
    for root in PROGRAM:
        for source in (TOP / root).rglob("*"):
            if source.suffix in (".cpp", ".h"):
                found.add(folder_name(source.parent))
    return found


def read_map(errors):
    """{folder: {used folder, ...}} from the Layout table of README.md."""
    uses = {}
    in_layout = False
    for number, line in enumerate((TOP / "README.md").read_text().splitlines(), 1):
        if line.startswith("## "):
            in_layout = line.strip() == "## Layout"
            continue
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if not in_layout or not line.startswith("|") or len(cells) != 3:
            continue
        names = re.fullmatch(r"`([^`]+)`", cells[0])
        if not names:
            continue
        folder = names.group(1).rstrip("/")
        if folder in UNCHECKED:
            continue
        uses[folder] = {name.rstrip("/") for name in re.findall(r"`([^`]+)`", cells[2])}
        if folder in uses[folder]:
            errors.append(f"README.md:{number}: `{folder}/` names itself in its uses")
    return uses


def includes(folder):
    """(file, line number, included file, its folder, from a header) for each include of another
    folder."""
    found = []
    for source in sorted((TOP / folder).glob("*")):
        if source.suffix not in (".cpp", ".h"):
            continue
        for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
            included = re.match(r'\s*#\s*include\s*["<]([^">]+)[">]', line)
            if not included:
                continue
            parts = included.group(1).split("/")
            if len(parts) < 2 or parts[0] not in PROGRAM + ["tests", "bench"]:
                continue
            target = "/".join(parts[:-1])
            if target != folder:
                found.append((folder_name(source), number, included.group(1), target,
                              source.suffix == ".h"))
    return found


def cmake_calls(text, command):
    """The argument lists of each call of command in a CMake file (comments dropped)."""
    text = re.sub(r"#[^\n]*", "", text)
    return [args.split() for args in re.findall(rf"\b{command}\s*\(([^)]*)\)", text)]


def cmake_links(folders):
    """{(folder, used folder): visibility} for the links between the program's libraries."""
    owner = {}
    lists = {}
    for folder in folders:
        cmake = TOP / folder / "CMakeLists.txt"
        if not cmake.exists():
            continue
        lists[folder] = cmake.read_text()
        for command in ("add_library", "add_executable"):
            for args in cmake_calls(lists[folder], command):
                owner[args[0]] = folder
    links = {}
    for folder, text in lists.items():
        for args in cmake_calls(text, "target_link_libraries"):
            visibility = "PUBLIC"
            for item in args[1:]:
                if item in ("PUBLIC", "PRIVATE", "INTERFACE"):
                    visibility = item
                elif item in owner and owner[item] != owner[args[0]]:
                    links[(owner[args[0]], owner[item])] = visibility
    return links


def circle(uses):
    """A circle of folders in the map, or None."""
    state = {}

    def visit(folder, path):
        state[folder] = "open"
        for used in sorted(uses.get(folder, ())):
            if state.get(used) == "open":
                return path[path.index(used):] + [used]
            if used not in state:
                found = visit(used, path + [used])
                if found:
                    return found
        state[folder] = "done"
        return None

    for folder in sorted(uses):
        if folder not in state:
            found = visit(folder, [folder])
            if found:
                return found
    return None


def main():
    errors = []
    folders = program_folders()
    uses = read_map(errors)
    for folder in sorted(folders - uses.keys()):
        errors.append(f"{folder}/ has no row in README.md's Layout table")
    for folder in sorted(uses):
        if folder not in folders:
            errors.append(f"README.md's Layout table has a row for `{folder}/`, which holds no sources")
        for used in sorted(uses[folder] - folders):
            errors.append(f"README.md: `{folder}/` uses `{used}`, which is no folder of the program")
    found = circle(uses)
    if found:
        errors.append("README.md's map goes round in a circle: " + " -> ".join(found))

    used_by_includes = set()
    links = cmake_links(folders)
    for folder in sorted(folders):
        for source, number, path, target, header in includes(folder):
            used_by_includes.add((folder, target))
            if target not in uses.get(folder, set()):
                errors.append(f'{source}:{number}: includes "{path}", but README.md\'s map does '
                              f"not let {folder}/ use {target}/")
            elif header and links.get((folder, target)) == "PRIVATE":
                errors.append(f'{source}:{number}: a header includes "{path}", but {folder}/ '
                              f"links {target}/ PRIVATE (make it PUBLIC)")
    for (folder, target) in sorted(links):
        if target not in uses.get(folder, set()):
            errors.append(f"{folder}/CMakeLists.txt links {target}/, which README.md's map does "
                          f"not let {folder}/ use")
    for folder in sorted(uses):
        for used in sorted(uses[folder] & folders):
            if (folder, used) not in links:
                errors.append(f"README.md's map lets {folder}/ use {used}/, but "
                              f"{folder}/CMakeLists.txt does not link it")
            if (folder, used) not in used_by_includes:
                errors.append(f"README.md's map lets {folder}/ use {used}/, but no source of "
                              f"{folder}/ includes it")

    if errors:
        print("The folders differ from README.md's map (its Layout table):")
        for error in errors:
            print("  " + error)
        return 1
    print("The folders keep to README.md's map.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
