"""korvan3.Simulation call by call: what each does to the simulation, what
it reads back (checked against the scenario's own figures and against what
korvan-sim writes), and what it refuses."""

import csv
import math
import os

import numpy as np
import pytest

import korvan3
from conftest import EXAMPLES, run_cli

MOON = EXAMPLES / "moon-landing.scn"
DEFAULT_TEXT = (EXAMPLES / "default.scn").read_text()


def test_default_scenario_opens_and_steps(in_tmp):
    with korvan3.Simulation() as sim:
        assert sim.vessels() == ["KV1"]
        assert (sim.time, sim.frame, sim.dt, sim.focus) == (0.0, 0, 0.02, "KV1")
        sim.step()
        sim.step(4)
        assert sim.frame == 5
        assert sim.time == pytest.approx(0.1)
        sim.run(1.0)
        assert sim.frame == 55
        assert sim.time == pytest.approx(1.1)
        # The caller's folder is its own between calls, whatever the root.
        assert os.getcwd() == str(in_tmp)
    assert sim.closed


def test_options_of_the_command_line(in_tmp):
    root = in_tmp / "root"
    root.mkdir()
    with korvan3.Simulation(MOON, dt=0.05, root=root, seed=7) as sim:
        sim.step(2)
        assert sim.time == pytest.approx(0.1)
        # The module's paths and `file write` are relative to the root.
        sim.command('file mkdir notes\nfile write "notes/a.txt" "hello"')
        assert (root / "notes" / "a.txt").read_text() == "hello"
        assert not (in_tmp / "notes").exists()


def test_frames_use_the_root_for_the_modules_files_and_leave_it_after(in_tmp, monkeypatch):
    # A transfer between docked craft writes the member's record into the
    # root (the key); the receiver's scan, a frame's work, reads it there and
    # removes it. The caller's folder is its own again after each frame.
    temp = in_tmp / "temp"
    temp.mkdir()
    monkeypatch.setenv("TMPDIR", str(temp))
    docked_pair = ("GRAVITY 0\nBEGIN_SHIPS\n"
                   "KV1:KORVAN3\n  STATUS Flying\n  RPOS 0 100 0\n  UMMUCREW Capt-Ann-30-70-70\nEND\n"
                   "KV2:KORVAN3\n  STATUS Flying\n  RPOS 0 100 12\nEND\nEND_SHIPS\n")
    with korvan3.Simulation(text=docked_pair) as sim:
        (root,) = temp.iterdir()
        record = root / "config" / "UMmutmpT.cfg"
        sim.command("dock KV1 KV2")
        sim.key("KV1", "E")
        assert record.is_file() and "UMmuTKV2" in sim.vessels()
        for _ in range(50):
            sim.step()
            assert os.getcwd() == str(in_tmp)
        assert sim.vessels() == ["KV1", "KV2"]
        assert not record.exists()
    assert list(in_tmp.iterdir()) == [temp]


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda s: s.step(frames=3), None),
        (lambda s: s.step(True), None),  # an int, as Python counts it
        (lambda s: s.step(2.0), TypeError),
        (lambda s: s.step("3"), TypeError),
        (lambda s: s.step(1, 2), TypeError),
        (lambda s: s.step(frame=3), TypeError),
        (lambda s: s.step(2**70), OverflowError),
    ],
)
def test_step_takes_a_whole_number_of_frames(call, error):
    with korvan3.Simulation(trace_every=None) as sim:
        if error is None:
            call(sim)
            assert sim.frame in (1, 3)
        else:
            with pytest.raises(error):
                call(sim)
            assert sim.frame == 0
    with pytest.raises(korvan3.Error, match="closed"):
        sim.step()
    with pytest.raises(TypeError):
        korvan3.Simulation.step(object())


def test_flight_has_every_quantity_with_the_scenarios_figures():
    with korvan3.Simulation(text=DEFAULT_TEXT) as sim:
        flat = sim.flight("KV1")
    # The flat world: RPOS 0 1.2345 0, landed, three aboard, no globe, no orbit.
    assert flat["vessel"] == "KV1" and flat["class"] == "KORVAN3" and flat["body"] is None
    assert (flat["x"], flat["y"], flat["z"]) == (0.0, 1.2345, 0.0)
    assert flat["altitude_m"] == pytest.approx(1.2345)
    assert flat["ground"] == 1.0 and flat["crew"] == 3.0 and flat["speed_m_s"] == 0.0
    assert flat["lat_deg"] is None and flat["sma_m"] is None
    with korvan3.Simulation(MOON) as sim:
        moon = sim.flight("KV1")
    assert moon["body"] == "Moon"
    # POS 23.4733 0.6741: longitude, latitude in degrees; PRPLEVEL 0:0.5.
    assert moon["lon_deg"] == pytest.approx(23.4733, abs=1e-6)
    assert moon["lat_deg"] == pytest.approx(0.6741, abs=1e-6)
    assert moon["heading_deg"] == pytest.approx(0, abs=1e-6)
    # Every quantity that `until` and `expect value` read is there.
    names = set(moon)
    for column in ["x", "vx", "propellant_kg", "empty_mass_kg", "vspeed_m_s", "hspeed_m_s", "airspeed_m_s",
                   "dynamic_pressure_pa", "pitch_deg", "bank_deg", "inc_deg", "apoapsis_alt_m", "periapsis_alt_m",
                   "period_s", "ecc", "speed_m_s", "crew"]:
        assert column in names


def test_keys_hud_crew_and_events():
    with korvan3.Simulation() as sim:
        sim.step()
        first = sim.events()
        assert [e["kind"] for e in first] == ["created", "focus", "hud"]
        assert first[0] == {"t": 0.0, "frame": 0, "kind": "created", "vessel": "KV1", "text": "KORVAN3"}
        assert sim.events() == []  # only what came since the last call

        assert sim.key("KV1", "E") == 1
        sim.step()
        assert sim.hud() == "EVA OK - Ann left the ship"
        assert sim.vessels() == ["KV1", "UMmu_Capt-Ann"]
        assert [m["name"] for m in sim.crew("KV1")] == ["Cleo", "Ben"]
        assert sim.crew("KV1")[0] == {"function": "Doc", "name": "Cleo", "age": 36, "pulse": 62, "weight": 64}
        kinds = [(e["kind"], e.get("text")) for e in sim.events()]
        assert ("key", "e") in kinds and ("created", "UMmu") in kinds
        assert ("hud", "EVA OK - Ann left the ship") in kinds

        # A key to another vessel moves the focus there first, as `focus` would.
        sim.key("UMmu_Capt-Ann", "shift+E")
        assert sim.focus == "UMmu_Capt-Ann"
        assert isinstance(sim.debug(), str)


def test_thrust_and_until(in_tmp):
    with korvan3.Simulation(MOON) as sim:
        start = sim.flight("KV1")["altitude_m"]
        sim.thrust("KV1", "hover", 0.04)
        assert sim.until(f"altitude(KV1) > {start + 5}", timeout=30)
        assert sim.flight("KV1")["altitude_m"] > start + 5
        assert sim.flight("KV1")["ground"] == 0.0
        # A timeout is an answer, at the frame it passed.
        before = sim.time
        assert not sim.until("altitude(KV1) > 1e9", timeout=1)
        assert sim.time == pytest.approx(before + 1, abs=0.03)
        # A Python condition, asked each frame.
        sim.thrust("KV1", "hover", 0)
        assert sim.until(lambda s: s.flight("KV1")["vspeed_m_s"] < 0, timeout=10)
        assert sim.flight("KV1")["vspeed_m_s"] < 0
        assert not sim.until(lambda s: False, timeout=0.1)
        # In a command line, a timeout is a failed check, as in a script.
        with pytest.raises(AssertionError, match=r"until failed at t=.*did not hold within 0.5 s"):
            sim.command("until altitude(KV1) > 1e9 timeout 0.5")


def test_expect_raises_the_runners_message(in_tmp):
    (in_tmp / "check.ksim").write_text("step\nexpect hud \"nope\"\n")
    cli = run_cli("run", "--script", "check.ksim", "--quiet", check=False)
    assert cli.returncode == 1
    runner_message = cli.stderr.strip().split(": ", 1)[1]  # after "check.ksim:2"
    with korvan3.Simulation() as sim:
        sim.step()
        sim.expect('hud "Welcome aboard ! E=EVA 1,2=select UMmu D=Open/Close airlock S=info M=add crew"')
        sim.command("expect ground KV1 yes\nexpect lines KV1 UMMUCREW 3")
        with pytest.raises(AssertionError) as failed:
            sim.expect('expect hud "nope"')
        with pytest.raises(korvan3.Error, match='unknown expectation "step"'):
            sim.expect("step 3")
        with pytest.raises(korvan3.Error, match=r"<python>:2: step is not an expectation"):
            sim.expect("ground KV1 yes\nstep 3")
        assert sim.frame == 1
    assert str(failed.value) == "<python>:1: " + runner_message


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda s: s.flight("KV9"), 'unknown vessel "KV9"'),
        (lambda s: s.crew("KV9"), 'unknown vessel "KV9"'),
        (lambda s: s.key("KV9", "E"), 'unknown vessel "KV9"'),
        (lambda s: s.key("KV1", "shift+Q1"), 'key "shift+Q1": unknown key name "Q1"'),
        (lambda s: s.thrust("KV9", "main", 1), '<python>:1: thrust: unknown vessel "KV9"'),
        (lambda s: s.thrust("KV1", "sideways", 1), "sideways"),
        (lambda s: s.command("step 1\nfrobnicate"), '<python>:2: unknown command "frobnicate"'),
        (lambda s: s.until("height(KV1) < 1"), 'unknown quantity "height"'),
        (lambda s: s.until(42), "until language"),
        (lambda s: s.step(-1), "at least 0"),
        (lambda s: s.run(float("nan")), "at least 0"),
        (lambda s: s.run(1e300), "at most 1e+09"),
        (lambda s: s.script("missing.ksim"), "cannot read the script missing.ksim"),
    ],
)
def test_refusals_are_errors_with_the_runners_text(in_tmp, call, message):
    with korvan3.Simulation() as sim:
        with pytest.raises(korvan3.Error) as refused:
            call(sim)
        assert message in str(refused.value)
        # Still usable after a refusal.
        sim.step()
        assert sim.frame == 1


def test_errors_name_file_and_line(in_tmp):
    (in_tmp / "bad.ksim").write_text("step 2\n\nthrust KV1 main 2 3\n")
    with korvan3.Simulation() as sim:
        with pytest.raises(korvan3.Error) as refused:
            sim.script("bad.ksim")
    assert (refused.value.file, refused.value.line) == ("bad.ksim", 3)
    assert refused.value.command == "thrust KV1 main 2 3"
    assert str(refused.value).startswith("bad.ksim:3: ")

    with pytest.raises(korvan3.Error, match="cannot read the scenario missing.scn"):
        korvan3.Simulation("missing.scn")
    with pytest.raises(korvan3.Error, match=r"<scenario text>:2: block of KV1 has no END"):
        korvan3.Simulation(text="BEGIN_SHIPS\nKV1:KORVAN3\n  STATUS Landed\n")
    for bad, message in [(dict(trace_every=0), "trace_every"), (dict(trace_every=1.5), "trace_every"),
                         (dict(dt=0), "dt: step length"), (dict(seed=-1), "seed"),
                         (dict(root=in_tmp / "nothing"), "is not a folder")]:
        with pytest.raises(korvan3.Error, match=message):
            korvan3.Simulation(**bad)


def test_one_simulation_at_a_time():
    first = korvan3.Simulation()
    with pytest.raises(korvan3.Error) as refused:
        korvan3.Simulation()
    message = str(refused.value)
    assert "already" in message and "close" in message and "processes" in message
    first.step()  # the first is unharmed
    first.close()
    first.close()  # closing twice is harmless
    with pytest.raises(korvan3.Error, match="closed"):
        first.step()
    with korvan3.Simulation() as second:
        assert second.frame == 0
    # A with block closes on an exception too.
    with pytest.raises(ZeroDivisionError):
        with korvan3.Simulation():
            1 / 0
    korvan3.Simulation().close()


def test_snapshot_round_trip(in_tmp):
    with korvan3.Simulation(MOON) as sim:
        sim.thrust("KV1", "hover", 0.04)
        sim.run(3)
        snapshot = sim.save()
        flying = sim.flight("KV1")
        sim.save("snap.scn")
        assert (in_tmp / "snap.scn").read_text() == snapshot
    assert "STATUS Landed" not in snapshot  # saved in flight
    with korvan3.Simulation(text=snapshot) as again:
        assert again.save() == snapshot
        back = again.flight("KV1")
        for name in ["altitude_m", "lat_deg", "lon_deg", "vspeed_m_s", "propellant_kg", "crew"]:
            assert back[name] == pytest.approx(flying[name], rel=1e-6, abs=1e-6)
        # restore(): the same again in place, the trace anew.
        again.run(1)
        again.restore(snapshot)
        assert again.save() == snapshot
        assert again.frame == 0 and len(again.trace()["time"]) == 1


def test_trace_columns_match_the_runners_csv(in_tmp):
    (in_tmp / "hop.ksim").write_text("thrust KV1 hover 0.04\nrun 2\n")
    run_cli("run", MOON, "--script", "hop.ksim", "--trace", "hop.csv", "--trace-every", "5", "--quiet")
    with open(in_tmp / "hop.csv", newline="") as f:
        rows = list(csv.DictReader(f))
    with korvan3.Simulation(MOON, trace_every=5) as sim:
        sim.thrust("KV1", "hover", 0.04)
        sim.run(2)
        trace = sim.trace()
    assert len(trace) == 30
    assert len(trace["time"]) == len(rows) == 21
    assert trace["frame"].dtype == np.int64 and list(trace["frame"][:3]) == [0, 5, 10]
    for name, column in trace.items():
        for value, row in zip(column, rows):
            written = row[name]
            if isinstance(value, str):
                assert value == written
            elif written == "":
                assert math.isnan(value)
            else:
                # The CSV keeps nine significant digits.
                assert float(written) == pytest.approx(value, rel=6e-9, abs=1e-12), name


def test_trace_arrays_stay_valid_as_it_grows():
    with korvan3.Simulation(trace_every=1) as sim:
        sim.step(10)
        early = sim.trace()
        kept = early["time"].copy()
        with pytest.raises(ValueError):
            early["time"][0] = 5.0  # read-only views of the recording
        sim.step(20_000)
        assert np.array_equal(early["time"], kept)
        later = sim.trace()
        assert len(later["time"]) == 20_011
        assert np.array_equal(later["time"][:11], kept)
        assert np.all(np.diff(later["frame"]) == 1)
    with korvan3.Simulation(trace_every="0.1s") as sim:
        sim.run(1)
        assert sim.trace()["time"] == pytest.approx(np.arange(11) * 0.1)
    with korvan3.Simulation(trace_every=None) as sim:
        with pytest.raises(korvan3.Error, match="trace_every=None"):
            sim.trace()


def test_trace_frame_needs_pandas():
    with korvan3.Simulation() as sim:
        sim.step(3)
        try:
            import pandas  # noqa: F401
        except ImportError:
            with pytest.raises(ImportError, match="pandas"):
                sim.trace_frame()
            return
        frame = sim.trace_frame()
        assert list(frame["frame"]) == [0, 1, 2, 3] and list(frame["vessel"]) == ["KV1"] * 4


def test_a_long_run_lets_other_threads_go_on():
    import threading

    with korvan3.Simulation(trace_every=None) as sim:
        done = threading.Event()

        def fly():
            sim.run(4000)  # 200,000 frames
            done.set()

        flying = threading.Thread(target=fly)
        flying.start()
        refused = None
        # This thread runs while the other is inside run(): the GIL is free.
        while not done.is_set() and refused is None:
            try:
                sim.hud()
            except korvan3.Error as e:
                refused = e
        flying.join()
        assert refused is not None and "another thread" in str(refused)
        assert sim.frame == 200_000


@pytest.mark.skipif("KORVAN_BUILD_MODULES" not in os.environ, reason="for the build tree's module")
def test_the_build_tree_loads_the_builds_module():
    # Not one installed beside the Python interpreter (/usr/lib/korvan3).
    with korvan3.Simulation() as sim:
        sim.step()
        with open("/proc/self/maps") as maps:
            loaded = {line.split()[-1] for line in maps if "KORVAN3" in line}
    assert loaded == {os.path.join(os.environ["KORVAN_BUILD_MODULES"], "KORVAN3.so")}


def test_temporary_roots_go_with_the_simulation(in_tmp, monkeypatch):
    temp = in_tmp / "temp"
    temp.mkdir()
    monkeypatch.setenv("TMPDIR", str(temp))
    with korvan3.Simulation() as sim:
        sim.key("KV1", "E")
        sim.step()
        assert len(list(temp.iterdir())) == 1  # the root, laid out for the crew add-on
    with pytest.raises(korvan3.Error):
        korvan3.Simulation(text="BEGIN_SHIPS\nKV1:KORVAN3\n")
    assert list(temp.iterdir()) == []
