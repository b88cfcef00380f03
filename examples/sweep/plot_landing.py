#!/usr/bin/env python3
"""Touchdown speed of each landing of a sweep against its parameters.

    python3 plot_landing.py RESULTS.csv OUT.png

RESULTS.csv is the table `korvan-sim sweep landing.sweep --collect "vy(KV1)"`
wrote; OUT.png gets one panel per parameter, the crew's limit (-3 m/s) drawn
across, failed landings in red.
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import pandas as pd  # noqa: E402

# The touchdown speed the crew survives, m/s.
CREW_LIMIT_M_S = -3.0
PARAMETERS = [("height", "start height (m)"), ("hover", "hover level"), ("propellant", "propellant (of full)")]


def main(argv):
    if len(argv) != 3:
        sys.exit(__doc__)
    table = pd.read_csv(argv[1], dtype={"case": str})
    speed = table["vy(KV1)"]
    failed = table["exit_status"].astype(str) != "0"
    fig, axes = plt.subplots(1, len(PARAMETERS), figsize=(12, 4), sharey=True)
    for ax, (column, label) in zip(axes, PARAMETERS):
        ax.scatter(table[column][~failed], speed[~failed], color="tab:blue", label="landed")
        ax.scatter(table[column][failed], speed[failed], color="tab:red", label="failed")
        ax.axhline(CREW_LIMIT_M_S, color="grey", linestyle="--", label="crew limit")
        ax.set_xlabel(label)
        ax.grid(True, alpha=0.3)
    axes[0].set_ylabel("touchdown speed (m/s)")
    axes[0].legend(loc="lower left")
    fig.suptitle("Moon-landing dispersion: touchdown speed")
    fig.tight_layout()
    fig.savefig(argv[2], dpi=100)


if __name__ == "__main__":
    main(sys.argv)
