"""KORVAN3 from Python.

``korvan3.sweep(...)`` runs a sweep of ``korvan-sim`` cases, on local
processes or on the workers of a ``dask.distributed`` client, and returns
its results table as a pandas DataFrame.

The extension that drives one simulation in this process, ``korvan3._core``,
is imported when it is built; everything here works without it.
"""

from .sweep import SweepError, find_program, read_results, sweep

try:  # the in-process simulation, when built
    from . import _core  # noqa: F401
except ImportError:
    _core = None

__all__ = ["sweep", "read_results", "SweepError", "find_program"]
