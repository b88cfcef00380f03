"""What the Python module's tests share: where korvan-sim and the examples
are (CTest sets KORVAN_SIM and KORVAN_SOURCE_DIR; the package test
KORVAN_SIM and KORVAN_EXAMPLES), and running korvan-sim."""

import os
import pathlib
import subprocess

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("KORVAN_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
# The examples of the sources, or the installed ones (the package test).
EXAMPLES = pathlib.Path(os.environ.get("KORVAN_EXAMPLES", SOURCE_DIR / "examples"))
KORVAN_SIM = os.environ.get("KORVAN_SIM", "korvan-sim")


def run_cli(*args, cwd=None, check=True):
    """korvan-sim with these arguments; the finished process."""
    done = subprocess.run([KORVAN_SIM, *map(str, args)], cwd=cwd, capture_output=True, text=True)
    if check and done.returncode != 0:
        raise AssertionError(f"korvan-sim {' '.join(map(str, args))} exited {done.returncode}: {done.stderr}")
    return done


@pytest.fixture
def in_tmp(tmp_path, monkeypatch):
    """Each test in a folder of its own, which it may fill."""
    monkeypatch.chdir(tmp_path)
    return tmp_path
