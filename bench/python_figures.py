"""The Python module's figures (docs/performance.md), wall-clock, best of a
few repetitions so that a busy machine spoils as little as it can:

  python_step_over_run     10,000 step(1) calls over one 10,000-frame run
  python_run_over_cli      the same 10,000 frames run from Python (one
                           run() call) over `korvan-sim run` (its run of
                           10,000 frames less its run of none: the frames
                           alone, without starting the process), both with
                           no trace
  python_trace_rows_per_s  rows of a 30-column trace handed to NumPy per second

A lone craft's 10,000 frames take a few milliseconds, about what starting
korvan-sim takes and less than a busy machine's hiccups: each measurement
flies IN_A_ROW of them in a row in one simulation (one process), the same on
both sides of each ratio.

Usage: python_figures.py KORVAN_SIM [--quick]
(korvan3 importable, e.g. PYTHONPATH=<build>/python; --quick: one short
repetition of each, to see that they run)
"""

import os
import subprocess
import sys
import tempfile
import time

import korvan3

FRAMES = 10_000
IN_A_ROW = 20
REPEATS = 9
TRACE_FRAMES = 100_000
DT = 0.02


def bests(*measures):
    """The best of each, measured by turns: a change in the machine's load
    falls on both sides of a ratio alike."""
    times = [[] for _ in measures]
    for _ in range(REPEATS):
        for measure, taken in zip(measures, times):
            taken.append(measure())
    return [min(taken) for taken in times]


def step_calls():
    with korvan3.Simulation(trace_every=None) as sim:
        step = sim.step
        start = time.perf_counter()
        for _ in range(IN_A_ROW * FRAMES):
            step(1)
        return time.perf_counter() - start


def one_run():
    with korvan3.Simulation(trace_every=None) as sim:
        start = time.perf_counter()
        for _ in range(IN_A_ROW):
            sim.step(FRAMES)
        return time.perf_counter() - start


def python_run():
    with korvan3.Simulation(trace_every=None) as sim:
        start = time.perf_counter()
        for _ in range(IN_A_ROW):
            sim.run(FRAMES * DT)
        return time.perf_counter() - start


def cli_whole_run(program, script):
    start = time.perf_counter()
    subprocess.run([program, "run", "--script", script, "--quiet"], check=True)
    return time.perf_counter() - start


def trace_handover():
    # 30 columns; a lone craft's rows over TRACE_FRAMES frames.
    with korvan3.Simulation(trace_every=1) as sim:
        sim.step(TRACE_FRAMES)
        rows = len(sim.trace()["time"])
        start = time.perf_counter()
        columns = sim.trace()
        elapsed = time.perf_counter() - start
        assert len(columns) == 30 and len(columns["time"]) == rows
        return elapsed / rows


def main():
    global FRAMES, IN_A_ROW, REPEATS, TRACE_FRAMES
    program = sys.argv[1]
    if "--quick" in sys.argv[2:]:
        FRAMES, IN_A_ROW, REPEATS, TRACE_FRAMES = 1_000, 1, 1, 1_000
    with tempfile.TemporaryDirectory() as work:
        scripts = {}
        for frames in (FRAMES, 0):
            scripts[frames] = os.path.join(work, f"run{frames}.ksim")
            with open(scripts[frames], "w") as f:
                f.write(f"step {frames}\n" * IN_A_ROW)
        whole, start, python = bests(lambda: cli_whole_run(program, scripts[FRAMES]),
                                     lambda: cli_whole_run(program, scripts[0]), python_run)
    cli = whole - start
    steps, run = bests(step_calls, one_run)
    (per_row,) = bests(trace_handover)
    print(f"python_step_over_run: {steps / run:.3g}")
    print(f"python_run_over_cli: {python / cli:.3g}")
    print(f"python_trace_rows_per_s: {1 / per_row:.3g}")


if __name__ == "__main__":
    main()
