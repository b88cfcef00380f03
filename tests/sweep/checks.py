#!/usr/bin/env python3
"""Checks of sweep outputs, each worked out here independently of korvan-sim.

    checks.py seeds RESULTS.csv BASE            case i's seed is SplitMix64's (i+1)-th output from BASE
    checks.py strata RESULTS.csv COLUMN LO HI   a Latin hypercube: one value per stratum of [LO, HI]
    checks.py uniform RESULTS.csv COLUMN LO HI  every value within [LO, HI]
    checks.py same A.csv B.csv                  the tables agree, less the wall time column
    checks.py row RESULTS.csv CASE COLUMN=VALUE...   a row holds these fields
    checks.py junit FILE SUITE TESTS FAILURES [LINE FOUND]   a run's JUnit report
    checks.py sweep-junit FILE CASES            a sweep's: one suite per case, named after it
"""
import csv
import sys
import xml.etree.ElementTree as ET

MASK = (1 << 64) - 1
GOLDEN_GAMMA = 0x9E3779B97F4A7C15


def mix64(x):
    # SplitMix64's output function, as published (Steele, Lea, Flood 2014).
    x = ((x ^ (x >> 30)) * 0xBF58476D1CE4E5B9) & MASK
    x = ((x ^ (x >> 27)) * 0x94D049BB133111EB) & MASK
    return x ^ (x >> 31)


def rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def fail(message):
    sys.exit("FAIL: " + message)


def seeds(path, base):
    base = int(base)
    for i, row in enumerate(rows(path)):
        want = mix64((base + (i + 1) * GOLDEN_GAMMA) & MASK)
        if int(row["seed"]) != want:
            fail("%s: seed %s, SplitMix64 gives %d" % (row["case"], row["seed"], want))


def strata(path, column, lo, hi):
    lo, hi = float(lo), float(hi)
    values = [float(r[column]) for r in rows(path)]
    n = len(values)
    cells = sorted(int((v - lo) / (hi - lo) * n) for v in values)
    if cells != list(range(n)):
        fail("%s: strata %s, not one value in each of %d" % (column, cells, n))


def uniform(path, column, lo, hi):
    for r in rows(path):
        if not float(lo) <= float(r[column]) <= float(hi):
            fail("%s: %s=%s outside [%s, %s]" % (r["case"], column, r[column], lo, hi))


def same(a, b):
    ta, tb = rows(a), rows(b)
    for t in (ta, tb):
        for r in t:
            r.pop("wall_time_s")
    if ta != tb:
        for x, y in zip(ta, tb):
            if x != y:
                fail("tables differ:\n  %s\n  %s" % (x, y))
        fail("tables differ in length: %d and %d rows" % (len(ta), len(tb)))
    if not ta:
        fail("empty tables")


def row(path, case, *fields):
    for r in rows(path):
        if r["case"] == case:
            for field in fields:
                key, value = field.split("=", 1)
                if r.get(key) != value:
                    fail("%s: %s is %r, not %r" % (case, key, r.get(key), value))
            return
    fail("no case " + case)


def junit(path, suite, tests, failures, line=None, found=None):
    root = ET.parse(path).getroot()
    suites = root.findall("testsuite")
    if len(suites) != 1 or suites[0].get("name") != suite:
        fail("expected one suite %s, found %s" % (suite, [s.get("name") for s in suites]))
    cases = suites[0].findall("testcase")
    failed = [c for c in cases if c.find("failure") is not None]
    if len(cases) != int(tests) or len(failed) != int(failures):
        fail("%d cases, %d failed; expected %s, %s" % (len(cases), len(failed), tests, failures))
    if suites[0].get("tests") != tests or suites[0].get("failures") != failures:
        fail("the suite's counts say %s, %s" % (suites[0].get("tests"), suites[0].get("failures")))
    if line is not None:
        message = failed[0].find("failure").get("message")
        if failed[0].get("line") != line or (":%s:" % line) not in message or found not in message:
            fail("failure at line %s with %r: %s" % (failed[0].get("line"), found, message))


def sweep_junit(path, cases):
    root = ET.parse(path).getroot()
    names = [s.get("name") for s in root.findall("testsuite")]
    if names != cases.split(","):
        fail("suites %s, expected %s" % (names, cases))


COMMANDS = {"seeds": seeds, "strata": strata, "uniform": uniform, "same": same, "row": row, "junit": junit,
            "sweep-junit": sweep_junit}

if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in COMMANDS:
        sys.exit(__doc__)
    COMMANDS[sys.argv[1]](*sys.argv[2:])
