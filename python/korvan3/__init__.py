"""KORVAN3 from Python.

``korvan3.Simulation`` drives one simulation in this process, through the
same session and script commands as ``korvan-sim run`` (docs/python.md);
``korvan3.Error`` is what it raises for everything it refuses. Both come
from the extension ``korvan3._core``, built with the program.

``korvan3.sweep(...)`` runs a sweep of ``korvan-sim`` cases, on local
processes or on the workers of a ``dask.distributed`` client, and returns
its results table as a pandas DataFrame; it works without the extension.
"""

from .sweep import SweepError, find_program, read_results, sweep

try:  # the in-process simulation, when built
    from ._core import Error, Simulation, __version__
    from . import _core
except ImportError as _missing:
    _core = None
    _cause = _missing
    _why = "it is not built beside this package" if isinstance(_missing, ModuleNotFoundError) else str(_missing)

    def __getattr__(name):
        # Said when the simulation is asked for, not at import: sweeps
        # work without the extension.
        if name in ("Simulation", "Error", "__version__"):
            raise ImportError(f"korvan3.{name} needs the extension korvan3._core, which did not load: {_why} "
                              "(build it, then PYTHONPATH=<build>/python; docs/python.md)") from _cause
        raise AttributeError(f"module 'korvan3' has no attribute '{name}'")

__all__ = ["Simulation", "Error", "sweep", "read_results", "SweepError", "find_program"]
