"""The examples of examples/python/ run as a user runs them (off screen):
each ends with its expectations held, and the landing draws its picture."""

import os
import subprocess
import sys

from conftest import EXAMPLES

PYTHON_EXAMPLES = EXAMPLES / "python"


def run_example(name, *args, cwd):
    env = dict(os.environ, MPLBACKEND="Agg")
    return subprocess.run([sys.executable, str(PYTHON_EXAMPLES / name), *args], cwd=cwd, env=env,
                          capture_output=True, text=True, timeout=300)


def test_moon_landing_lands_softly_and_draws(in_tmp):
    done = run_example("moon_landing.py", "landing.png", cwd=in_tmp)
    assert done.returncode == 0, done.stderr
    assert "landed at" in done.stdout
    picture = (in_tmp / "landing.png").read_bytes()
    assert picture.startswith(b"\x89PNG\r\n\x1a\n") and len(picture) > 10_000


def test_eva_and_return_hold_their_expectations(in_tmp):
    done = run_example("eva.py", cwd=in_tmp)
    assert done.returncode == 0, done.stderr
    assert "entered into our ship" in done.stdout
    assert "deleted UMmu_Capt-Ann" in done.stdout
