#!/usr/bin/env python3
"""Draws the performance document's figures from the tools' saved output.

    scripts/plots.py DATA FIGURES

DATA holds what scripts/plots.sh saves: armcount/TARGET/table-*.csv from
scripts/arm-count.sh, and x86/blit_bench.txt, the output of
bench/blit_bench.cpp. Into FIGURES go:

- rects.svg: instructions a call against the rectangle's area, the library
  beside the plain loop, per build;
- traffic.svg: whole frames' bus traffic in each data-cache class a build
  plans for, the worst quarter turn as a multiple of memcpy's, per build;
- x86.svg: time on x86-64 over memcpy's, the library beside libyuv and the
  plain loop, per image.
"""

import csv
import pathlib
import sys

try:
    import matplotlib

    matplotlib.use("svg")
    import matplotlib.pyplot as plt
    import matplotlib.ticker as ticker
except ImportError:
    sys.exit("plots.py: needs matplotlib: apt-get install python3-matplotlib, and run it with /usr/bin/python3")

# Builds in the order of the document's tables; others follow by name.
BUILDS = ["armv4t", "armel", "armhf", "armhf-neon", "thumb1", "cortex-m0plus", "cortex-m4", "cortex-m7", "x86-64"]

# The data-cache classes each build's quarter turns plan for
# (blitter/internal/families.h). ARMv6-M and ARMv7-M cores other than the
# Cortex-M7 have none, and x86 plans by time rather than by these counts.
PLANNED_CLASSES = {
    "armv4t": ["ARM920T"],
    "armel": ["ARM926", "Cortex-A7", "Cortex-M7", "Cortex-A15"],
    "thumb1": ["ARM926", "Cortex-A7", "Cortex-M7", "Cortex-A15"],
    "armhf": ["Cortex-A7", "Cortex-M7", "Cortex-A15"],
    "armhf-neon": ["Cortex-A7", "Cortex-M7", "Cortex-A15"],
    "cortex-m7": ["Cortex-M7"],
}
CLASS_COLOURS = {"ARM920T": "C0", "ARM926": "C1", "Cortex-A7": "C2", "Cortex-M7": "C3", "Cortex-A15": "C4"}

# rects.svg's panels: a library path, and what a caller would otherwise use.
RECT_PANELS = [
    ("quarter turn", [("rotateBlockCW", "library: rotateBlockCW", "C0", "o"),
                      ("loop CW", "plain loop", "0.5", "x")]),
    ("half turn", [("blit ROT_180", "library: blit ROT_180", "C0", "o"),
                   ("loop ROT_180", "plain loop", "0.5", "x")]),
    ("unturned", [("blit ROT_0", "library: blit ROT_0", "C0", "o"), ("loop ROT_0", "plain loop", "0.5", "x"),
                  ("memcpy rows", "memcpy row by row", "C1", "+")]),
]

# x86.svg's panels: the Markdown table's columns, each with its style.
X86_PANELS = [
    ("quarter turns", [("ROT_90", "library ROT_90", "C0", "-"), ("ROT_270", "library ROT_270", "C0", "--"),
                       ("libyuv 90", "libyuv 90", "C1", "-"), ("libyuv 270", "libyuv 270", "C1", "--"),
                       ("loop 90", "plain loop 90", "0.5", "-"), ("loop 270", "plain loop 270", "0.5", "--")]),
    ("half turn", [("ROT_180", "library ROT_180", "C0", "-"), ("libyuv 180", "libyuv 180", "C1", "-"),
                   ("loop 180", "plain loop 180", "0.5", "-")]),
]


def read_csv(path):
    with open(path, newline="") as file:
        return list(csv.DictReader(file))


def builds_in(armcount):
    """The folders of armcount/, in the document's order of builds."""
    found = {folder.name: folder for folder in armcount.iterdir() if folder.is_dir()}
    order = [b for b in BUILDS if b in found] + sorted(set(found) - set(BUILDS))
    return [(build, found[build]) for build in order]


def frame_size(table):
    """The WxH of a whole frame's table-WxH.csv."""
    return table.stem.removeprefix("table-")


def pixels(size):
    width, height = size.split("x")
    return int(width) * int(height)


def plain_log_axis(axis, steps=(1.0,)):
    """Labels a log axis 1, 10, 100 (or at `steps` in each decade) rather than in powers."""
    axis.set_major_locator(ticker.LogLocator(subs=steps))
    axis.set_major_formatter(ticker.FuncFormatter(lambda value, _: f"{value:g}"))
    axis.set_minor_locator(ticker.NullLocator())


def save(figure, path):
    figure.savefig(path, metadata={"Date": None})
    plt.close(figure)
    print(f"plots.py: wrote {path}")


def draw_rects(armcount, path):
    builds = [(b, folder / "table-rects.csv") for b, folder in builds_in(armcount)
              if (folder / "table-rects.csv").exists()]
    if not builds:
        return
    figure, axes = plt.subplots(len(builds), len(RECT_PANELS), figsize=(11, 2.6 * len(builds) + 0.8),
                                sharex=True, sharey=True, squeeze=False, layout="constrained")
    for row, (build, table) in zip(axes, builds):
        rects = read_csv(table)
        areas = [int(r["width"]) * int(r["height"]) for r in rects]
        for ax, (title, series) in zip(row, RECT_PANELS):
            for column, label, colour, marker in series:
                ax.plot(areas, [float(r[column]) for r in rects], linestyle="none", marker=marker, markersize=4,
                        color=colour, markerfacecolor="none", label=label)
            ax.set(xscale="log", yscale="log", title=f"{build}: {title}")
            plain_log_axis(ax.xaxis)
            plain_log_axis(ax.yaxis)
            ax.grid(True, alpha=0.3)
    for ax in axes[0]:
        ax.legend(loc="upper left", fontsize="small")
    for ax in axes[-1]:
        ax.set_xlabel("rectangle area, pixels")
    for ax in axes[:, 0]:
        ax.set_ylabel("instructions a call")
    figure.suptitle("Small and thin rectangles, a call each at random places in an 800x480 framebuffer:\n"
                    "instructions a call, counted under QEMU (Release)")
    save(figure, path)


def worst_quarter_turns(table, classes):
    """Each class's worst transfers over the quarter turns and their tiles, x memcpy's."""
    turns = [r for r in read_csv(table) if r["operation"].startswith(("ROT_90 ", "ROT_270 "))]
    if not turns:
        sys.exit(f"plots.py: no quarter turns in {table}")
    return {c: max(float(r[c + " x"]) for r in turns) for c in classes}


def draw_traffic(armcount, path):
    panels = []
    for build, folder in builds_in(armcount):
        tables = sorted(folder.glob("table-*x*.csv"), key=lambda t: pixels(frame_size(t)))
        classes = PLANNED_CLASSES.get(build)
        if tables and classes:
            panels.append((build, [(frame_size(t), worst_quarter_turns(t, classes)) for t in tables]))
    if not panels:
        return
    columns = min(3, len(panels))
    rows = -(-len(panels) // columns)
    figure, axes = plt.subplots(rows, columns, figsize=(4.2 * columns, 3.4 * rows + 0.6), sharey=True,
                                squeeze=False, layout="constrained")
    for ax, (build, frames) in zip(axes.flat, panels):
        sizes = [size for size, _ in frames]
        for cache in PLANNED_CLASSES[build]:
            ax.plot(sizes, [worst[cache] for _, worst in frames], marker="o", color=CLASS_COLOURS[cache],
                    label=cache)
        ax.axhline(1, color="0.5", linestyle=":", label="memcpy")
        ax.set(title=build, xlabel="frame (packed)", ylabel="bus transfers, x memcpy's")
        ax.tick_params(axis="x", labelrotation=45)
        ax.grid(True, alpha=0.3)
        ax.legend(fontsize="small")
    for ax in axes.flat[len(panels):]:
        ax.set_visible(False)
    figure.suptitle("Whole frames: the worst quarter turn's bus traffic (both turns, every tile size)\n"
                    "in each data cache the build plans for, counted under QEMU (Release)")
    save(figure, path)


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def markdown_table(path):
    """The benchmark's Markdown table: its heading and a dict of cells per row."""
    lines = path.read_text().splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith("| image |")), None)
    if start is None:
        sys.exit(f"plots.py: no table of images in {path}")
    heading = next(line for line in reversed(lines[:start]) if line.startswith("## "))[3:]
    columns = cells(lines[start])
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append(dict(zip(columns, cells(line))))
    return heading, rows


def draw_x86(bench, path):
    heading, rows = markdown_table(bench)
    figure, axes = plt.subplots(len(X86_PANELS), 1, figsize=(11, 9), height_ratios=(3, 2), layout="constrained")
    for ax, (title, series) in zip(axes, X86_PANELS):
        shown = [r for r in rows if any(r.get(column) for column, *_ in series)]
        labels = [r["image"].replace(" into ", "\ninto ") for r in shown]
        for column, label, colour, style in series:
            values = [float(r[column]) if r.get(column) else float("nan") for r in shown]
            ax.plot(labels, values, style, marker="o", color=colour, label=label)
        ax.axhline(1, color="0.5", linestyle=":", label="memcpy")
        ax.set(yscale="log", title=title, ylabel="time a pixel, x memcpy's")
        plain_log_axis(ax.yaxis, steps=(1.0, 2.0, 5.0))
        ax.tick_params(axis="x", labelsize="small", labelrotation=30)
        ax.grid(True, alpha=0.3)
        ax.legend(fontsize="small", ncols=2)
    figure.suptitle("x86-64, timed: the library beside libyuv and the plain loop")
    figure.supxlabel(f"blit_bench: {heading}", fontsize="small")
    save(figure, path)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: plots.py DATA FIGURES")
    data, figures = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    figures.mkdir(parents=True, exist_ok=True)
    plt.rcParams.update({"svg.hashsalt": "zrBlitter", "svg.fonttype": "none"})
    if (data / "armcount").is_dir():
        draw_rects(data / "armcount", figures / "rects.svg")
        draw_traffic(data / "armcount", figures / "traffic.svg")
    if (data / "x86" / "blit_bench.txt").exists():
        draw_x86(data / "x86" / "blit_bench.txt", figures / "x86.svg")


if __name__ == "__main__":
    main()
