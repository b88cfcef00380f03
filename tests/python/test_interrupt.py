"""Ctrl+C during a long run: a real SIGINT to a Python process running one.
The run stops between two frames with KeyboardInterrupt, and the simulation
goes on from the frame it reached."""

import os
import signal
import subprocess
import sys
import time

CHILD = r"""
import sys
import korvan3
with korvan3.Simulation(trace_every=None) as sim:
    print("running", flush=True)
    try:
        sim.run(1e6)  # about five hours of the host's frames
        print("not interrupted", flush=True)
    except KeyboardInterrupt:
        reached = sim.frame
        print("interrupted at", reached, flush=True)
        sim.step(3)
        sim.expect("ground KV1 yes")
        print("then at", sim.frame, "saved", len(sim.save()) > 0, flush=True)
"""


def test_sigint_stops_a_long_run_and_leaves_it_usable():
    child = subprocess.Popen([sys.executable, "-c", CHILD], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, env=os.environ.copy())
    try:
        assert child.stdout.readline().strip() == "running"
        time.sleep(0.5)  # well into the run
        started = time.monotonic()
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=30)
        answered = time.monotonic() - started
    finally:
        if child.poll() is None:
            child.kill()
    assert child.returncode == 0, err
    lines = out.splitlines()
    assert lines[0].startswith("interrupted at "), out
    reached = int(lines[0].split()[-1])
    assert 0 < reached < 50_000_000
    assert lines[1] == f"then at {reached + 3} saved True"
    assert answered < 5
