#!/usr/bin/env python3
"""The most stack each public function of the blitter's object module takes.

GCC's -fcallgraph-info=su writes, beside each object, a call graph (a .ci
file) with each function's own frame and its calls, those through a pointer
marked as such. A function's use is its frame plus the most that any
function it calls takes, along the worst chain of calls.

The module calls through pointers: the block turns in blit's tiling, the
bands and the short rows from tables. A function can only call through a
pointer what it loads itself, from its own code or from a table that it
reads (as the object's relocations show), or what it is passed, as a
parameter of the pointer's type (as its mangled name shows): those are the
calls counted for it.

One function holds the quarter turns' stack buffer: a frame of at least a
KiB, with "Buffer" in its name. It calls back into the transpose, on blocks
in the buffer, which never go through the buffer again: a chain enters it
once. Each public function gets two figures, the worst chain without it and
the worst one through it (the same where the build has no buffer).

memcpy and the division helper are the C library's and libgcc's, and not
counted.

  stack_chains.py header
      prints the README table's header
  stack_chains.py row --objdump OBJDUMP --build NAME --level LEVEL OBJECT
      prints the table's row for one build and level
  stack_chains.py check --objdump OBJDUMP --readme README --build NAME LEVEL=OBJECT...
      compares each level's figures with the README's table, and fails
      where a function takes more than the table says
"""

import argparse
import pathlib
import re
import shutil
import subprocess
import sys

# The public functions, as the README's table names them.
PUBLIC = [
    "zrBlitter::blit",
    "zrBlitter::blitRect",
    "zrBlitter::rotateBlockCW",
    "zrBlitter::rotateBlockCCW",
    "zrBlit",
    "zrBlitRect",
    "zrRotateBlockCW",
    "zrRotateBlockCCW",
]
BUFFER_FRAME = 1024
INDIRECT = "__indirect_call"
# The mnemonics of direct calls and branches, on x86 and ARM.
BRANCH = re.compile(
    r"^(callq?|jmpq?|j[a-z]{1,3}|blx?|b(eq|ne|cs|cc|hs|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)?)(\.[nw])?$")
SECTION_PREFIX = re.compile(r"^\.(text|rodata|data\.rel\.ro\.local|data\.rel\.ro|data)\.")
REGENERATE = "scripts/stack-usage.sh"


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def symbol_of(value):
    """The symbol a relocation names: a function or table, for its own section too."""
    return SECTION_PREFIX.sub("", re.split(r"[+-]", value, maxsplit=1)[0])


def references(objdump, obj):
    """What each section of the object refers to other than by a branch (the
    addresses that its instructions load, its literal pools, the entries of a
    table): section's symbol -> symbols."""
    refs = {}
    section, branch = None, False
    for line in run(objdump, "-dr", "--no-show-raw-insn", str(obj)).splitlines():
        header = re.match(r"^Disassembly of section (\S+):", line)
        relocation = re.match(r"^\s+[0-9a-f]+: R_\S+\s+(\S+)", line)
        instruction = re.match(r"^\s+[0-9a-f]+:\s+(\S+)\s*(\S*)", line)
        if header:
            section = symbol_of(header.group(1))
        elif relocation and not branch:
            refs.setdefault(section, set()).add(symbol_of(relocation.group(1)))
        elif not relocation:
            # A relocation after a direct branch names its target; after an
            # indirect one (x86's call *table(,%rax,8)), the table it reads.
            branch = bool(instruction and BRANCH.match(instruction.group(1))
                          and not instruction.group(2).startswith("*"))
    for line in run(objdump, "-r", str(obj)).splitlines():
        header = re.match(r"^RELOCATION RECORDS FOR \[(.*)\]:", line)
        relocation = re.match(r"^[0-9a-f]+\s+R_\S+\s+(\S+)", line)
        if header:
            section = None if header.group(1).startswith(".text") else symbol_of(header.group(1))
        elif relocation and section:
            refs.setdefault(section, set()).add(symbol_of(relocation.group(1)))
    return refs


def parameters(demangled):
    """A demangled function name split: its name, its parameter list with
    the parentheses, and the parameter lists of the function pointers among
    its parameters."""
    demangled = re.sub(r"( \[clone [^]]*\])+$", "", demangled)
    if not demangled.endswith(")"):
        return demangled, "", set()   # a C function's name says nothing of its parameters
    depth = 0
    for i in range(len(demangled) - 1, -1, -1):
        depth += {")": 1, "(": -1}.get(demangled[i], 0)
        if depth == 0:
            break
    own = demangled[i:]
    pointers = set()
    for start in [m.end() - 1 for m in re.finditer(re.escape("(*)("), own)]:
        depth = 0
        for j in range(start, len(own)):
            depth += {"(": 1, ")": -1}.get(own[j], 0)
            if depth == 0:
                pointers.add(own[start:j + 1])
                break
    return demangled[:i], own, pointers


class Graph:
    """The module's functions: frames, direct calls, calls through pointers."""

    def __init__(self, ci_text, refs, demangle):
        self.frame = {}   # assembler name -> bytes
        self.calls = {}   # assembler name -> callees
        for title, label in re.findall(r'node: \{ title: "([^"]*)" label: "([^"]*)"', ci_text):
            name = title.rsplit(":", 1)[-1]
            usage = re.search(r"\\n(\d+) bytes \(([a-z,]+)\)", label)
            if usage is None:
                continue   # memcpy, the placeholder for calls through pointers
            if usage.group(2) not in ("static", "dynamic,bounded"):   # a bounded frame's figure is its bound
                raise SystemExit(f"stack_chains: {name}'s frame has no bound")
            self.frame[name] = int(usage.group(1))
            self.calls[name] = set()
        names = sorted(self.frame)
        self.qualified, self.params, self.pointer_params = {}, {}, {}
        for name, demangled in zip(names, demangle(names)):
            self.qualified[name], self.params[name], self.pointer_params[name] = parameters(demangled)
        through_pointer = set()
        for source, target in re.findall(r'edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)"', ci_text):
            source, target = source.rsplit(":", 1)[-1], target.rsplit(":", 1)[-1]
            if target == INDIRECT:
                through_pointer.add(source)
            elif target in self.frame:
                self.calls[source].add(target)
        self.add_pointer_calls(through_pointer, refs)
        self.buffer = {name for name, frame in self.frame.items()
                       if frame >= BUFFER_FRAME and "Buffer" in self.qualified[name]}

    def add_pointer_calls(self, callers, refs):
        """Adds to each caller through a pointer a call of each function that
        the pointer may hold."""
        def loaded(name):   # functions whose addresses `name` loads, from its code or its tables
            symbols = refs.get(name, set())
            tables = {t for s in symbols if s not in self.frame for t in refs.get(s, set())}
            return {f for f in symbols | tables if f in self.frame}
        address_taken = set().union(*(loaded(name) for name in self.frame))
        for caller in callers:
            passed = {g for g in address_taken if self.params[g] in self.pointer_params[caller]}
            targets = loaded(caller) | passed
            if not targets:
                raise SystemExit(f"stack_chains: what {self.qualified[caller]} calls through a pointer is unknown")
            self.calls[caller] |= targets

    def worst(self, name, buffer_allowed, memo, active):
        """The most stack from `name` on, or None where no chain from it can
        run: it holds the buffer and the buffer is not allowed."""
        key = (name, buffer_allowed)
        if key in memo:
            return memo[key]
        if name in self.buffer:
            if not buffer_allowed:
                return None
            buffer_allowed = False
        if key in active:
            raise SystemExit(f"stack_chains: {self.qualified[name]} calls itself: its chains have no bound")
        active.add(key)
        below = [self.worst(callee, buffer_allowed, memo, active) for callee in self.calls[name]]
        active.discard(key)
        memo[key] = self.frame[name] + max([b for b in below if b is not None], default=0)
        return memo[key]

    def public_figures(self):
        """Each public function's figures: without the buffer, and through it."""
        memo = {}
        figures = {}
        for name, qualified in self.qualified.items():
            if qualified in PUBLIC and "." not in name:
                figures[qualified] = (self.worst(name, False, memo, set()), self.worst(name, True, memo, set()))
        missing = [f for f in PUBLIC if f not in figures]
        if missing:
            raise SystemExit(f"stack_chains: no {', '.join(missing)} in the call graph")
        return figures


def figures_of(objdump, obj):
    obj = pathlib.Path(obj)
    ci = obj.with_suffix(".ci")
    if not ci.exists():
        raise SystemExit(f"stack_chains: no {ci}: build {obj.name} with -fcallgraph-info=su")
    cxxfilt = shutil.which(re.sub(r"objdump$", "c++filt", objdump)) or "c++filt"

    def demangle(names):
        return subprocess.run([cxxfilt], input="\n".join(names), check=True, capture_output=True,
                              text=True).stdout.splitlines()
    return Graph(ci.read_text(), references(objdump, obj), demangle).public_figures()


def cell(figures):
    without, through = figures
    return str(without) if through == without else f"{without} / {through}"


def parse_cell(text):
    numbers = [int(n) for n in re.findall(r"\d+", text)]
    if len(numbers) not in (1, 2):
        raise SystemExit(f"stack_chains: the README's cell {text!r} is not one figure or two")
    return (numbers[0], numbers[-1])


def stated_rows(readme, build):
    """The README table's figures for `build`: level -> function -> figures."""
    header = None
    rows = {}
    for line in pathlib.Path(readme).read_text().splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) > 2 and cells[1] == "level":
            header = [c.strip("`") for c in cells]
        elif header and len(cells) == len(header) and cells[0] == f"`{build}`":
            rows[cells[1]] = {f: parse_cell(c) for f, c in zip(header[2:], cells[2:])}
    if not rows:
        raise SystemExit(f"stack_chains: the README's stack table has no row for {build}; run {REGENERATE}")
    return rows


def check(args):
    stated = stated_rows(args.readme, args.build)
    objects = dict(level.split("=", 1) for level in args.levels)
    failures = []
    for level, functions in stated.items():
        built = objects.get(level.lstrip("-"))
        if built is None:
            raise SystemExit(f"stack_chains: no build at {level} given for {args.build}")
        measured = figures_of(args.objdump, built)
        for function, limit in functions.items():
            now = measured[function]
            print(f"{args.build} {level} {function}: {cell(now)} bytes, the README says {cell(limit)}")
            if now[0] > limit[0] or now[1] > limit[1]:
                failures.append(f"{function} at {level}: {cell(now)} bytes, over the README's {cell(limit)}")
    if failures:
        print("\n".join(["", *failures, f"Run {REGENERATE} and put its table in the README, "
                         "if the rise is meant."]), file=sys.stderr)
        sys.exit(1)


def header(_):
    print("| bytes of stack | level | " + " | ".join(f"`{f}`" for f in PUBLIC) + " |")
    print("|---|---|" + "---:|" * len(PUBLIC))


def row(args):
    figures = figures_of(args.objdump, args.object)
    print(f"| `{args.build}` | {args.level} | " + " | ".join(cell(figures[f]) for f in PUBLIC) + " |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    commands = parser.add_subparsers(required=True)
    commands.add_parser("header").set_defaults(run=header)
    row_parser = commands.add_parser("row")
    row_parser.add_argument("--objdump", required=True)
    row_parser.add_argument("--build", required=True)
    row_parser.add_argument("--level", required=True)
    row_parser.add_argument("object")
    row_parser.set_defaults(run=row)
    check_parser = commands.add_parser("check")
    check_parser.add_argument("--objdump", required=True)
    check_parser.add_argument("--readme", required=True)
    check_parser.add_argument("--build", required=True)
    check_parser.add_argument("levels", nargs="+", metavar="LEVEL=OBJECT")
    check_parser.set_defaults(run=check)
    args = parser.parse_args()
    args.run(args)


if __name__ == "__main__":
    main()
