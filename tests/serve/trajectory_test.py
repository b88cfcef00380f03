"""run --oem and run --czml against the trace of the same run, read here on
their own: a transfer from low Earth orbit into the Moon's sphere of
influence, so that the OEM's segments change with the reference body.
The frames are worked out here from published constants, not asked of the
program: the mean obliquity of J2000 (IAU 2006, 84381.406") and the
frame bias of the IERS 2003 conventions.
Usage: trajectory_test.py KORVAN_SIM MODULES EXAMPLES WORKDIR"""
import csv
import datetime
import json
import math
import os
import subprocess
import sys
import unittest

PROGRAM, MODULES, EXAMPLES, WORKDIR = sys.argv[1:5]
SCENARIO = os.path.join(EXAMPLES, "lunar-transfer.scn")
SCRIPT = os.path.join(EXAMPLES, "lunar-transfer.ksim")
EVERY = 10  # frames between traced rows
START = datetime.datetime(2024, 1, 1, 12, 0, 0)  # the scenario's MJD 60310.5, TT
ARCSEC = math.pi / (180 * 3600)
OBLIQUITY = 84381.406 * ARCSEC
# Frame bias (IERS Conventions 2003): ICRS to the mean equator and equinox of J2000.
BIAS_DALPHA, BIAS_XI, BIAS_ETA = -0.0146 * ARCSEC, -0.016617 * ARCSEC, -0.006819 * ARCSEC
# The trace writes 9 significant digits: half a unit of the last one, with room for the rotation.
TRACE_RELATIVE = 1e-8
OEM_POS_KM, OEM_VEL_KM_S = 5e-7, 5e-10  # half the last printed decimal


def mat_vec(m, v):
    return [sum(m[i][k] * v[k] for k in range(3)) for i in range(3)]


def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]


def transpose(m):
    return [[m[j][i] for j in range(3)] for i in range(3)]


def r1(a):
    c, s = math.cos(a), math.sin(a)
    return [[1, 0, 0], [0, c, s], [0, -s, c]]


def r2(a):
    c, s = math.cos(a), math.sin(a)
    return [[c, 0, -s], [0, 1, 0], [s, 0, c]]


def r3(a):
    c, s = math.cos(a), math.sin(a)
    return [[c, s, 0], [-s, c, 0], [0, 0, 1]]


# Right-handed ecliptic of J2000 to EME2000, and ICRS from EME2000.
ECLIPTIC_TO_EME = r1(-OBLIQUITY)
ICRS_TO_EME = mat_mul(r1(-BIAS_ETA), mat_mul(r2(BIAS_XI), r3(BIAS_DALPHA)))
ECLIPTIC_TO_ICRS = mat_mul(transpose(ICRS_TO_EME), ECLIPTIC_TO_EME)


def from_global(v, to):
    """The host's left-handed ecliptic (x, y north, z) into a frame: right-handed (x, z, y) first."""
    return mat_vec(to, [v[0], v[2], v[1]])


def seconds(epoch, scale_z=False):
    text = epoch[:-1] if scale_z else epoch
    return (datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S.%f") - START).total_seconds()


def read_oem(path):
    """Header keys, and the segments: (meta, [(epoch, 6 numbers)])."""
    header, segments = {}, []
    meta, rows, state = None, None, "header"
    with open(path) as f:
        for number, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("COMMENT"):
                continue
            if line == "META_START":
                meta, rows, state = {}, [], "meta"
                segments.append((meta, rows))
            elif line == "META_STOP":
                state = "data"
            elif state in ("header", "meta"):
                key, sep, value = line.partition(" = ")
                assert sep, "%s:%d: not KEY = VALUE: %r" % (path, number, line)
                (header if state == "header" else meta)[key] = value
            else:
                fields = line.split()
                assert len(fields) == 7, "%s:%d: a data line has 7 fields: %r" % (path, number, line)
                rows.append((fields[0], [float(x) for x in fields[1:]]))
    return header, segments


class TrajectoryFilesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(WORKDIR, exist_ok=True)
        cls.trace = os.path.join(WORKDIR, "transfer.csv")
        cls.oem = os.path.join(WORKDIR, "transfer.oem")
        cls.czml = os.path.join(WORKDIR, "transfer.czml")
        subprocess.run([PROGRAM, "run", SCENARIO, "--script", SCRIPT, "--modules", MODULES, "--quiet",
                        "--trace", cls.trace, "--trace-every", str(EVERY), "--oem", cls.oem, "--czml", cls.czml],
                       check=True, cwd=WORKDIR, timeout=240)
        cls.rows = {}
        with open(cls.trace) as f:
            for row in csv.DictReader(f):
                cls.rows.setdefault(row["vessel"], []).append(row)

    def test_oem_segments_follow_the_reference_body_and_match_the_trace(self):
        header, segments = read_oem(self.oem)
        self.assertEqual(header["CCSDS_OEM_VERS"], "2.0")
        self.assertIn("ORIGINATOR", header)
        datetime.datetime.strptime(header["CREATION_DATE"][:19], "%Y-%m-%dT%H:%M:%S")
        by_vessel = {}
        for meta, rows in segments:
            by_vessel.setdefault(meta["OBJECT_NAME"], []).append((meta, rows))
        self.assertEqual(sorted(by_vessel), sorted(self.rows))
        for vessel, traced in self.rows.items():
            # The runs of one body in the trace, in order.
            runs = []
            for row in traced:
                if runs and runs[-1][0] == row["body"]:
                    runs[-1][1].append(row)
                else:
                    runs.append((row["body"], [row]))
            self.assertEqual([m["CENTER_NAME"] for m, _ in by_vessel[vessel]], [b.upper() for b, _ in runs], vessel)
            for (meta, rows), (body, traced_rows) in zip(by_vessel[vessel], runs):
                earth = body == "Earth"
                self.assertEqual(meta["REF_FRAME"], "EME2000" if earth else "ICRF")
                self.assertEqual(meta["TIME_SYSTEM"], "TT")
                self.assertEqual((meta["START_TIME"], meta["STOP_TIME"]), (rows[0][0], rows[-1][0]))
                self.assertEqual(len(rows), len(traced_rows))
                to = ECLIPTIC_TO_EME if earth else ECLIPTIC_TO_ICRS
                for (epoch, numbers), row in zip(rows, traced_rows):
                    self.assertAlmostEqual(seconds(epoch), float(row["time"]), delta=1e-6)
                    for first, unit, printed in ((0, ["x", "y", "z"], OEM_POS_KM), (3, ["vx", "vy", "vz"], OEM_VEL_KM_S)):
                        v = [float(row[c]) for c in unit]
                        want = [c / 1000 for c in from_global(v, to)]
                        tolerance = max(abs(c) for c in v) / 1000 * TRACE_RELATIVE + printed
                        for got, expected in zip(numbers[first:first + 3], want):
                            self.assertAlmostEqual(got, expected, delta=tolerance, msg="%s at %s" % (vessel, epoch))
        # The transfer leaves the Earth for the Moon.
        self.assertEqual([m["CENTER_NAME"] for m, _ in by_vessel["KV1"]], ["EARTH", "MOON"])

    def test_czml_is_the_documented_packets_with_the_positions_of_the_trace(self):
        with open(self.czml) as f:
            doc = json.load(f)
        self.assertIsInstance(doc, list)
        first = doc[0]
        self.assertEqual((first["id"], first["version"]), ("document", "1.0"))
        start, stop = first["clock"]["interval"].split("/")
        self.assertTrue(start.endswith("Z") and stop.endswith("Z"))
        self.assertLess(seconds(start, True), seconds(stop, True))
        packets = {p["id"]: p for p in doc[1:]}
        self.assertEqual(sorted(packets), sorted(self.rows))
        kv1 = packets["KV1"]
        self.assertEqual(kv1["name"], "KV1")
        self.assertEqual(kv1["label"]["text"], "KV1")
        position = kv1["position"]
        self.assertEqual(position["referenceFrame"], "INERTIAL")
        cartesian = position["cartesian"]
        self.assertEqual(len(cartesian) % 4, 0)
        times = cartesian[0::4]
        self.assertEqual(times, sorted(times))
        self.assertEqual(len(times), len(self.rows["KV1"]))
        # UTC lags TT by 69.184 s in 2024 (32.184 s plus 37 leap seconds).
        self.assertAlmostEqual(seconds(position["epoch"], True), -69.184, delta=1e-3)
        for i, row in enumerate(self.rows["KV1"]):
            if row["body"] != "Earth":
                continue
            v = [float(row[c]) for c in ("x", "y", "z")]
            want = from_global(v, ECLIPTIC_TO_ICRS)
            tolerance = max(abs(c) for c in v) * TRACE_RELATIVE + 1e-3
            for got, expected in zip(cartesian[4 * i + 1:4 * i + 4], want):
                self.assertAlmostEqual(got, expected, delta=tolerance)
        # About the Moon, from the Earth's centre: about the Moon's distance.
        last = cartesian[-3:]
        self.assertAlmostEqual(math.sqrt(sum(c * c for c in last)) / 3.84e8, 1, delta=0.1)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
