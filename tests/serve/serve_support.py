"""Starts korvan-sim serve or view for a test and talks to it over HTTP."""
import http.client
import json
import os
import re
import signal
import subprocess
import time
import urllib.parse

URL_LINE = re.compile(r"^http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})$")
START_TIMEOUT_S = 30
# What runs the program: itself, or (a Windows build) wine, named by the test.
EMULATOR = [os.environ["KORVAN_EMULATOR"]] if os.environ.get("KORVAN_EMULATOR") else []


def program_command(program, args):
    """The command line that runs korvan-sim with these arguments. Under
    wine an absolute path is given on the drive that holds this machine's
    root (a Windows program reads "/x" as an option)."""
    if EMULATOR:
        args = ["Z:" + a if a.startswith("/") else a for a in args]
    return EMULATOR + [program] + list(args)


class Server:
    """One korvan-sim serve (or view) process with the URL it printed."""

    def __init__(self, program, args, cwd):
        self.proc = subprocess.Popen(program_command(program, args), cwd=cwd, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline().strip()
        match = URL_LINE.match(line)
        if not match:
            self.proc.kill()
            raise AssertionError("korvan-sim printed no URL first: %r; stderr: %s" % (line, self.proc.stderr.read()))
        self.url = line
        self.port = int(match.group(1))
        self.token = match.group(2)

    def request(self, method, path, body=None, token=True, headers=None, timeout=60):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        all_headers = {}
        if token:
            all_headers["Authorization"] = "Bearer " + self.token
        all_headers.update(headers or {})
        connection.request(method, path, body=body, headers=all_headers)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        kind = response.getheader("Content-Type") or ""
        return response.status, (json.loads(data) if "json" in kind else data)

    def state(self):
        status, body = self.request("GET", "/api/state")
        assert status == 200, body
        return body

    def command(self, line):
        return self.request("POST", "/api/command", line.encode())

    def until(self, condition, wait=None):
        path = "/api/until" + ("?wait=%g" % wait if wait is not None else "")
        return self.request("POST", path, condition.encode())

    def open_fds(self):
        return len(os.listdir("/proc/%d/fd" % self.proc.pid))

    def threads(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            return int(re.search(r"^Threads:\s+(\d+)", f.read(), re.M).group(1))

    def stop(self):
        """Ends the server with Ctrl-C as a user would; its exit status."""
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGINT)
            try:
                self.proc.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
                raise AssertionError("korvan-sim did not end on Ctrl-C")
        self.proc.stdout.close()
        self.proc.stderr.close()
        return self.proc.returncode


def vessel(state, name):
    for v in state["vessels"]:
        if v["name"] == name:
            return v
    raise AssertionError("no vessel %s in the state" % name)


def part(v, name):
    for p in v["parts"]:
        if p["name"] == name:
            return p
    raise AssertionError("%s has no part %s" % (v["name"], name))
