"""A hop on the Moon flown from Python: a simple hover controller lifts the
KORVAN3 off, holds it at 30 m, and sets it down again softly; then the
altitude and the vertical speed are drawn with matplotlib.

    PYTHONPATH=build/python python3 examples/python/moon_landing.py [PICTURE.png]

The controller asks for a vertical speed that depends on the height (climb at
2 m/s, hold, come down slower and slower) and sets the hover engines' level
from the difference, proportional plus integral: the integral learns the
level that carries the craft's weight, which the script does not need to know.
"""

import pathlib
import sys

import korvan3

HERE = pathlib.Path(__file__).resolve().parent
SCENARIO = HERE.parent / "moon-landing.scn"

CONTROL_FRAMES = 5  # the controller acts every 5 frames (0.1 s)
HOLD_HEIGHT = 30.0  # m above the place it started from
HOLD_SECONDS = 5.0
GAIN = 0.03  # hover level per m/s of vertical speed missing
INTEGRAL_GAIN = 0.03  # hover level per m/s missing, per second


def wanted_vertical_speed(phase, height):
    """m/s, up positive."""
    if phase == "climb":
        return 2.0
    if phase == "hold":
        return max(-1.0, min(1.0, 0.5 * (HOLD_HEIGHT - height)))
    return -max(0.4, min(2.0, 0.1 * height))


def fly(sim):
    start = sim.flight("KV1")["altitude_m"]
    phase, held_since, integral = "climb", None, 0.0
    sinking = 0.0  # the vertical speed last read in the air, m/s
    dt = CONTROL_FRAMES * sim.dt
    while True:
        flight = sim.flight("KV1")
        height = flight["altitude_m"] - start
        if phase == "climb" and height >= HOLD_HEIGHT - 1:
            phase, held_since = "hold", sim.time
        elif phase == "hold" and sim.time - held_since >= HOLD_SECONDS:
            phase = "descend"
        elif phase == "descend" and flight["ground"]:
            break
        sinking = flight["vspeed_m_s"]
        missing = wanted_vertical_speed(phase, height) - flight["vspeed_m_s"]
        integral += INTEGRAL_GAIN * missing * dt
        level = max(0.0, min(1.0, GAIN * missing + integral))
        sim.thrust("KV1", "hover", level)
        sim.step(CONTROL_FRAMES)
        if sim.time > 300:
            raise RuntimeError("the hop did not end within 300 s")
    touchdown = sinking
    sim.thrust("KV1", "hover", 0)
    sim.run(2)
    return touchdown


def plot(trace, start, picture):
    import matplotlib

    if "MPLBACKEND" not in __import__("os").environ:
        matplotlib.use("Agg")  # draws to the file, with or without a display
    import matplotlib.pyplot as plt

    figure, (top, bottom) = plt.subplots(2, 1, sharex=True, figsize=(8, 6))
    top.plot(trace["time"], trace["altitude_m"] - start)
    top.set_ylabel("height above the start (m)")
    bottom.plot(trace["time"], trace["vspeed_m_s"])
    bottom.set_ylabel("vertical speed (m/s)")
    bottom.set_xlabel("simulation time (s)")
    top.set_title("KV1: a hop on the Moon under a hover controller")
    figure.tight_layout()
    figure.savefig(picture)


def main():
    picture = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "moon_landing.png")
    with korvan3.Simulation(SCENARIO, trace_every="0.1s") as sim:
        start = sim.flight("KV1")["altitude_m"]
        touchdown = fly(sim)
        # Down again, as the scenario's own hop ends: landed, all aboard.
        sim.expect("ground KV1 yes")
        sim.expect('line KV1 STATUS "Landed Moon"')
        sim.expect("lines KV1 UMMUCREW 3")
        trace = sim.trace()
        print(f"landed at t={sim.time:.1f} s, touching down at {touchdown:.2f} m/s, "
              f"highest {max(trace['altitude_m'] - start):.1f} m")
    if touchdown < -2.0:
        raise SystemExit(f"touched down too fast: {touchdown:.2f} m/s")
    plot(trace, start, picture)
    print(f"altitude and vertical speed drawn in {picture}")


if __name__ == "__main__":
    main()
