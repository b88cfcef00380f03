"""korvan-sim serve over HTTP: every endpoint, its errors and its safety,
streams that end early and many clients at once, with the simulation going
on and nothing left open. Usage: server_test.py KORVAN_SIM MODULES EXAMPLES WORKDIR"""
import http.client
import json
import os
import socket
import subprocess
import sys
import threading
import time
import unittest

from serve_support import Server, part, program_command, vessel

PROGRAM, MODULES, EXAMPLES, WORKDIR = sys.argv[1:5]
SCENARIO = os.path.join(EXAMPLES, "leo-station.scn")
CLIENTS = 50
os.makedirs(WORKDIR, exist_ok=True)


def read_events(server, rate, seconds, close_after=None):
    """The events of /api/stream for a while: [(kind, data)]."""
    connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
    connection.request("GET", "/api/stream?rate=%g&token=%s" % (rate, server.token))
    response = connection.getresponse()
    assert response.status == 200, response.read()
    assert response.getheader("Content-Type").startswith("text/event-stream")
    events, kind, end = [], None, time.time() + seconds
    while time.time() < end:
        line = response.readline().decode().rstrip("\n")
        if line.startswith("event: "):
            kind = line[7:]
        elif line.startswith("data: "):
            events.append((kind, json.loads(line[6:])))
            if close_after and len(events) >= close_after:
                break
    connection.close()
    return events


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.makedirs(WORKDIR, exist_ok=True)
        cls.server = Server(PROGRAM, ["serve", SCENARIO, "--modules", MODULES, "--paused", "--quiet",
                                      "--save", "saved.scn"], WORKDIR)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def test_state_has_every_vessel_with_flight_orbit_crew_and_parts(self):
        s = self.server.state()
        self.assertEqual(s["mode"], "live")
        self.assertEqual(s["focus"], "KV1")
        self.assertEqual(sorted(v["name"] for v in s["vessels"]), ["Haven", "KV1", "Relay"])
        kv1 = vessel(s, "KV1")
        self.assertEqual(kv1["body"], "Earth")
        # 400 km up: the scenario's radius less the Earth's mean radius.
        self.assertAlmostEqual(kv1["flight"]["altitude"] / 1000, 406.99, delta=0.5)
        self.assertGreater(kv1["orbit"]["period"], 5000)
        self.assertEqual([m["name"] for m in kv1["crew"]["members"]], ["Ann", "Ben", "Cleo"])
        self.assertEqual(sorted(p["name"] for p in kv1["parts"]), ["engine", "ffds", "gear", "hyper", "seats"])
        earth = [b for b in s["bodies"] if b["name"] == "Earth"][0]
        self.assertEqual(earth["radius"], 6371010)
        # About 1 AU from the Sun.
        self.assertAlmostEqual(sum(x * x for x in earth["pos"]) ** 0.5 / 1.496e11, 1, delta=0.02)

    def test_token_is_needed_as_query_or_bearer(self):
        for method, path in [("GET", "/api/state"), ("GET", "/api/stream"), ("POST", "/api/command"),
                             ("POST", "/api/until"), ("GET", "/api/info")]:
            status, body = self.server.request(method, path, b"key G", token=False)
            self.assertEqual(status, 401, path)
            self.assertIn("token", body["error"])
            status, body = self.server.request(method, path, b"key G", token=False,
                                               headers={"Authorization": "Bearer " + "0" * 32})
            self.assertEqual(status, 403, path)
            sep = "&" if "?" in path else "?"
            status, _ = self.server.request(method, path + sep + "token=wrong", b"key G", token=False)
            self.assertEqual(status, 403, path)
        status, body = self.server.request("GET", "/api/info?token=" + self.server.token, token=False)
        self.assertEqual((status, body["mode"]), (200, "live"))

    def test_foreign_origin_and_host_are_refused(self):
        frame = self.server.state()["frame"]
        status, body = self.server.request("POST", "/api/command", b"step 5",
                                           headers={"Origin": "http://attacker.example"})
        self.assertEqual(status, 403)
        self.assertIn("another site", body["error"])
        # A name that a page could make resolve to this machine.
        status, _ = self.server.request("GET", "/api/state", headers={"Host": "attacker.example:%d" % self.server.port})
        self.assertEqual(status, 403)
        status, _ = self.server.request("GET", "/index.html", token=False, headers={"Host": "attacker.example"})
        self.assertEqual(status, 403)
        self.assertEqual(self.server.state()["frame"], frame, "a refused command ran")
        status, _ = self.server.request("GET", "/api/state",
                                        headers={"Origin": "http://127.0.0.1:%d" % self.server.port})
        self.assertEqual(status, 200)

    def test_page_and_three_js_are_served(self):
        status, page = self.server.request("GET", "/", token=False)
        self.assertEqual(status, 200)
        self.assertIn(b"viewer.js", page)
        for path in ["/viewer.js", "/three/build/three.min.js", "/three/examples/js/controls/OrbitControls.js"]:
            status, _ = self.server.request("GET", path, token=False)
            self.assertEqual(status, 200, path)

    def test_commands_answer_with_the_result_or_what_was_wrong(self):
        self.server.command("pause")
        before = self.server.state()["frame"]
        status, body = self.server.command("step 7")
        self.assertEqual((status, body["ok"], body["frame"]), (200, True, before + 7))
        status, body = self.server.command("expect vessels 3")
        self.assertEqual((status, body["held"]), (200, True))
        status, body = self.server.command("expect vessels 9")
        self.assertEqual((status, body["held"]), (200, False))
        self.assertTrue(body["found"].startswith("3 "), body["found"])
        cases = [
            ("key Q Q", 400, "usage: key"),
            ("frobnicate 3", 400, "frobnicate"),
            ("thrust NOPE main 1", 422, "NOPE"),
            ("step 1\nstep 2", 400, "more than one line"),
            ("", 400, "no command"),
            ("accel 7", 400, "1, 10, 100"),
            ("pause now", 400, "no arguments"),
            ('input "x', 400, "quote"),
        ]
        for line, status_wanted, words in cases:
            status, body = self.server.command(line)
            self.assertEqual(status, status_wanted, line)
            self.assertIn(words, body["error"], line)
        self.assertEqual(self.server.state()["frame"], before + 7, "a bad command changed the simulation")

    def test_pacing_runs_in_real_time_with_acceleration(self):
        self.assertEqual(self.server.command("accel 10")[0], 200)
        self.assertEqual(self.server.command("resume")[0], 200)
        t0, w0 = self.server.state()["t"], time.time()
        time.sleep(1.0)
        s = self.server.state()
        rate = (s["t"] - t0) / (time.time() - w0)
        self.assertEqual(s["acceleration"], 10)
        self.server.command("pause")
        self.server.command("accel 1")
        self.assertGreater(rate, 4)
        self.assertLess(rate, 12)
        t = self.server.state()["t"]
        time.sleep(0.3)
        self.assertEqual(self.server.state()["t"], t, "paused, yet the time ran on")

    def test_until_answers_once_the_condition_holds(self):
        self.server.command("resume")
        self.server.command("accel 100")
        start = self.server.state()
        alt = vessel(start, "KV1")["flight"]["altitude"]
        status, body = self.server.until("altitude(KV1) < %r timeout 600" % (alt - 50))
        self.assertEqual(status, 200, body)
        self.assertTrue(body["held"])
        self.assertLess(body["value"], alt - 50)
        # Answered in the frame it came to hold: not much below the line.
        self.assertGreater(body["value"], alt - 52)
        self.assertGreater(body["t"], start["t"])
        status, body = self.server.until("altitude(KV1) > 1e9 timeout 5")
        self.assertEqual(status, 408)
        self.assertIn("did not hold within 5 s", body["error"])
        status, body = self.server.until("height(KV1) > 3")
        self.assertEqual(status, 400)
        self.assertIn("unknown quantity", body["error"])
        status, body = self.server.until("altitude(NOPE) > 3")
        self.assertEqual(status, 422)
        self.assertIn("NOPE", body["error"])
        self.server.command("pause")
        self.server.command("accel 1")
        w0 = time.time()
        status, body = self.server.until("altitude(KV1) > 1e9 timeout 100", wait=0.5)
        self.assertEqual(status, 504)
        self.assertLess(time.time() - w0, 5)
        status, body = self.server.until("altitude(KV1) > 0", wait=-1)
        self.assertEqual(status, 400)

    def test_stream_sends_states_at_the_rate_asked_and_events(self):
        self.server.command("resume")
        self.server.command("key G")
        events = read_events(self.server, 20, 1.5)
        self.server.command("pause")
        states = [d for k, d in events if k == "state"]
        self.assertGreater(len(states), 15)
        self.assertLess(len(states), 40)
        times = [s["t"] for s in states]
        self.assertEqual(times, sorted(times))
        self.assertGreater(times[-1], times[0])
        self.assertTrue(any(k == "event" and d["kind"] == "key" and d["text"] == "g" for k, d in events))
        status, body = self.server.request("GET", "/api/stream?rate=1000")
        self.assertEqual(status, 400)
        self.assertIn("rate", body["error"])

    def test_clients_leaving_mid_stream_and_fifty_at_once_leave_nothing_open(self):
        self.server.command("resume")
        time.sleep(0.3)
        fds, threads = self.server.open_fds(), self.server.threads()
        for _ in range(20):
            s = socket.create_connection(("127.0.0.1", self.server.port))
            s.sendall(("GET /api/stream?rate=50&token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n"
                       % (self.server.token, self.server.port)).encode())
            s.recv(4096)
            s.close()
        results, errors = [], []

        def client(i):
            try:
                status, _ = self.server.request("GET", "/api/state")
                status2, body = self.server.command("expect vessels 3")
                events = read_events(self.server, 10, 1.0)
                results.append((status, status2, body.get("held"), len(events) > 3))
            except Exception as e:  # noqa: BLE001 - reported below
                errors.append("%d: %r" % (i, e))

        t0 = self.server.state()["t"]
        workers = [threading.Thread(target=client, args=(i,)) for i in range(CLIENTS)]
        for w in workers:
            w.start()
        for w in workers:
            w.join(60)
        self.assertEqual(errors, [])
        self.assertEqual(results, [(200, 200, True, True)] * CLIENTS)
        self.assertGreater(self.server.state()["t"], t0 + 0.5, "the simulation stood still")
        # Every connection and stream closed: back to where it was.
        deadline = time.time() + 10
        while time.time() < deadline and self.server.open_fds() > fds:
            time.sleep(0.2)
        self.assertLessEqual(self.server.open_fds(), fds)
        self.assertLessEqual(self.server.threads(), threads)
        self.server.command("pause")


class QuitTest(unittest.TestCase):
    def test_quit_ends_the_run_and_writes_what_was_asked(self):
        work = os.path.join(WORKDIR, "quit")
        os.makedirs(work, exist_ok=True)
        for name in ["saved.scn", "trace.csv"]:
            if os.path.exists(os.path.join(work, name)):
                os.remove(os.path.join(work, name))
        server = Server(PROGRAM, ["serve", SCENARIO, "--modules", MODULES, "--quiet", "--save", "saved.scn",
                                  "--trace", "trace.csv"], work)
        server.command("key G")
        status, body = server.command("quit")
        self.assertEqual(status, 200)
        self.assertEqual(server.proc.wait(timeout=20), 0)
        server.stop()
        with open(os.path.join(work, "saved.scn")) as f:
            self.assertIn("KV1:KORVAN3", f.read())
        with open(os.path.join(work, "trace.csv")) as f:
            self.assertTrue(f.readline().startswith("time,frame,vessel"))

    def test_a_script_runs_before_the_simulation_goes_live(self):
        work = os.path.join(WORKDIR, "script")
        os.makedirs(work, exist_ok=True)
        with open(os.path.join(work, "first.ksim"), "w") as f:
            f.write("step 25\nkey G\nexpect vessels 9\n")
        server = Server(PROGRAM, ["serve", SCENARIO, "--modules", MODULES, "--quiet", "--paused",
                                  "--script", "first.ksim"], work)
        self.assertEqual(server.state()["frame"], 25)
        self.assertEqual(server.command("quit")[0], 200)
        # The failed expectation of the script is the run's exit status.
        self.assertEqual(server.proc.wait(timeout=20), 1)
        self.assertIn("first.ksim:3: expect vessels failed", server.proc.stderr.read())
        server.stop()

    def test_an_address_beyond_the_loopback_warns_and_one_not_here_fails(self):
        # A documentation address (TEST-NET-1): never this machine's.
        proc = subprocess.run(program_command(PROGRAM, ["serve", "--modules", MODULES, "--quiet",
                                                        "--listen", "192.0.2.1"]),
                              cwd=WORKDIR, capture_output=True, text=True, timeout=60)
        self.assertEqual(proc.returncode, 2)
        self.assertIn("warning: listening on 192.0.2.1", proc.stderr)
        self.assertIn("cannot listen on 192.0.2.1", proc.stderr)
        proc = subprocess.run(program_command(PROGRAM, ["serve", "--modules", MODULES, "--port", "70000"]),
                              cwd=WORKDIR, capture_output=True, text=True, timeout=60)
        self.assertEqual(proc.returncode, 2)
        self.assertIn("--port 70000", proc.stderr)


HEADER = "time,frame,vessel,class,x,y,z,vx,vy,vz,altitude_m\n"


class ViewTraceTest(unittest.TestCase):
    """korvan-sim view reads the trace as CSV: quoted fields whole, and a
    file that is not a trace refused at the line that shows it."""

    def write(self, name, text):
        path = os.path.join(WORKDIR, "traces", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        return path

    def test_quoted_fields_are_read_whole(self):
        trace = self.write("quoted.csv", HEADER + '0,0,"Relay, ""B""",KORVAN3,1,2,3,4,5,6,100\n'
                                                  '1,1,"Relay, ""B""",KORVAN3,1,2,3,4,5,6,101\n')
        server = Server(PROGRAM, ["view", trace], WORKDIR)
        try:
            status, info = server.request("GET", "/api/info")
            self.assertEqual((status, info["vessels"], info["end"]), (200, ['Relay, "B"'], 1))
            status, state = server.request("GET", "/api/state?t=1")
            self.assertEqual(vessel(state, 'Relay, "B"')["flight"]["altitude"], 101)
        finally:
            server.stop()

    def test_a_file_that_is_no_trace_is_refused_at_its_line(self):
        row = "0,0,KV1,KORVAN3,1,2,3,4,5,6,100\n"
        cases = [
            ("nocolumn.csv", "time,frame,vessel\n" + row, ':1: not a korvan-sim trace: the header has no column "x"'),
            ("fields.csv", HEADER + row + "1,1,KV1,KORVAN3,1,2,3\n", ":3: 7 fields, the header has 11"),
            ("quote.csv", HEADER + row + '1,1,"KV1,KORVAN3,1,2,3,4,5,6,100\n', ":3: not CSV"),
            ("stray.csv", HEADER + '0,0,K"V1,KORVAN3,1,2,3,4,5,6,100\n', ":2: not CSV"),
            ("back.csv", HEADER + "5,5,KV1,KORVAN3,1,2,3,4,5,6,100\n" + row, ":3: time goes back for KV1"),
            ("time.csv", HEADER + "soon,0,KV1,KORVAN3,1,2,3,4,5,6,100\n", ":2: time and frame must be numbers"),
            ("place.csv", HEADER + "0,0,KV1,KORVAN3,1,2,x,4,5,6,100\n", ":2: the place and velocity must be numbers"),
            ("empty.csv", HEADER, ": the trace holds no rows"),
        ]
        for name, text, message in cases:
            with self.subTest(name):
                trace = self.write(name, text)
                proc = subprocess.run(program_command(PROGRAM, ["view", trace]), cwd=WORKDIR, capture_output=True,
                                      text=True, timeout=60)
                self.assertEqual(proc.returncode, 2, proc.stderr)
                self.assertEqual(proc.stdout, "")
                self.assertIn(name + message, proc.stderr)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
