"""Sweeps of korvan-sim cases from Python, on local processes or on Dask.

Every case runs as ``korvan-sim sweep FILE --case NAME --out DIR`` in a
process of its own (on a Dask worker, in that worker's process), which
writes the case's result into DIR; ``korvan-sim sweep FILE --gather DIR``
then makes DIR/results.csv, the same table a local ``korvan-sim sweep -j N``
or a Slurm job array gives, read here with pandas.
"""

import os
import shutil
import subprocess
import tempfile

# The program's environment variable, and where it lies from an installed
# package (PREFIX/lib/python3/dist-packages/korvan3 -> PREFIX/bin).
PROGRAM_VARIABLE = "KORVAN_SIM"
_INSTALLED_PROGRAM = os.path.join("..", "..", "..", "..", "bin", "korvan-sim")


class SweepError(RuntimeError):
    """korvan-sim could not run the sweep (bad file, unwritable folder...)."""


def find_program(program=None):
    """The korvan-sim to run: ``program`` if given, else $KORVAN_SIM, else
    the one installed beside this package, else the first on PATH."""
    candidates = [program, os.environ.get(PROGRAM_VARIABLE),
                  os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), _INSTALLED_PROGRAM)),
                  shutil.which("korvan-sim")]
    for candidate in candidates:
        if candidate and os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return os.path.abspath(candidate)
    raise SweepError("korvan-sim not found: set %s to its path, or put it on PATH" % PROGRAM_VARIABLE)


def _run(args):
    """Runs korvan-sim to its end; its exit status. A module-level function,
    so that Dask workers import it by name."""
    return subprocess.run(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False).returncode


def _checked(args, what):
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, check=False)
    # 1 means a case failed: the table says which.
    if done.returncode not in (0, 1):
        raise SweepError("%s failed (exit status %d): %s" % (what, done.returncode, done.stderr.strip()))
    return done.stdout


# Columns kept as the texts the table has: names, 64-bit seeds (beyond a
# float's precision) and exit statuses such as "signal 9".
_TEXT_COLUMNS = ("case", "seed", "exit_status")


def read_results(path):
    """A results.csv as a DataFrame: numeric columns (parameters, counts,
    collected values, wall time) as numbers, the others as text."""
    import pandas as pd

    table = pd.read_csv(path, dtype=str, keep_default_na=False)
    for column in table.columns:
        if column in _TEXT_COLUMNS:
            continue
        try:
            table[column] = pd.to_numeric(table[column].replace("", float("nan")))
        except (ValueError, TypeError):
            pass  # a parameter of words stays text
    return table


def sweep(sweep_file, *, client=None, collect=(), out=None, jobs=None, program=None, extra=()):
    """Runs every case of ``sweep_file`` and returns the results table.

    client   a ``dask.distributed.Client``: each case runs on one of its
             workers; None: the cases run as local processes (``-j jobs``,
             default every core).
    collect  quantities such as ``"altitude(KV1)"``, whose final values
             become columns.
    out      the folder of the sweep's files (each case's inputs, outputs and
             result, results.csv, junit.xml, manifest.json); None: a
             temporary folder, removed once the table is read.
    extra    more options for every case's run, e.g. ``("--save",)``.

    Returns a pandas DataFrame, one row per case in the sweep's order, with
    the columns of results.csv (case, the parameters, seed, exit_status,
    expectations_passed, expectations_failed, the collected values,
    wall_time_s). Raises SweepError when korvan-sim cannot run the sweep.
    """
    import pandas as pd

    exe = find_program(program)
    sweep_file = os.path.abspath(os.fspath(sweep_file))
    temporary = out is None
    out = tempfile.mkdtemp(prefix="korvan-sweep-") if temporary else os.path.abspath(os.fspath(out))
    collect_args = []
    for quantity in collect:
        collect_args += ["--collect", quantity]
    try:
        if client is None:
            args = [exe, "sweep", sweep_file, "--out", out] + collect_args + list(extra)
            if jobs is not None:
                args += ["-j", str(jobs)]
            _checked(args, "korvan-sim sweep")
        else:
            names = _checked([exe, "sweep", sweep_file, "--list"], "korvan-sim sweep --list").split()
            tasks = [[exe, "sweep", sweep_file, "--case", name, "--out", out] + collect_args + list(extra)
                     for name in names]
            # Not pure: the same case run again must run again.
            futures = client.map(_run, tasks, pure=False)
            statuses = client.gather(futures)
            broken = [name for name, status in zip(names, statuses) if status not in (0, 1)]
            if broken:
                raise SweepError("cases could not run: %s (see %s/cases/NAME/)" % (", ".join(broken), out))
            _checked([exe, "sweep", sweep_file, "--gather", out] + collect_args, "korvan-sim sweep --gather")
        return read_results(os.path.join(out, "results.csv"))
    finally:
        if temporary:
            shutil.rmtree(out, ignore_errors=True)
