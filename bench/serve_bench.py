"""The live server's figures (docs/performance.md), printed as "name: value":
  serve_over_fly_cpu_100   processor time of `serve` with a client streaming
                           100 vessels at 20 states a second, over that of
                           `fly` (in a terminal, under tmux) with no client
  viewer_frames_per_s_100  frames a second the viewer page draws with 100
                           vessels in headless Chromium (software rendering)
Usage: serve_bench.py KORVAN_SIM MODULES WORKDIR"""
import http.client
import math
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "serve"))
from serve_support import Server  # noqa: E402

PROGRAM, MODULES, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
VESSELS = 100
STREAM_RATE = 20
MEASURE_S = 10
SETTLE_S = 2
FPS_MEASURE_S = 5
EARTH_ORBIT_M = 6778000
ORBIT_SPEED_M_S = 7668.6
TICKS = os.sysconf("SC_CLK_TCK")


def scenario(path):
    """100 KORVAN3 craft with a crew of two, strung along one low Earth orbit."""
    lines = ["BEGIN_ENVIRONMENT", "  System Sol", "  Date MJD 60310.5", "END_ENVIRONMENT",
             "BEGIN_FOCUS", "  Ship KV0", "END_FOCUS", "BEGIN_SHIPS"]
    for i in range(VESSELS):
        a = 2 * math.pi * i / VESSELS
        lines += ["KV%d:KORVAN3" % i, "  STATUS Orbiting Earth",
                  "  RPOS %.1f 0 %.1f" % (EARTH_ORBIT_M * math.cos(a), EARTH_ORBIT_M * math.sin(a)),
                  "  RVEL %.3f 0 %.3f" % (-ORBIT_SPEED_M_S * math.sin(a), ORBIT_SPEED_M_S * math.cos(a)),
                  "  AROT 0 0 0", "  VROT 0 0 0",
                  "  UMMUCREW Capt-Ann-30-70-70", "  UMMUCREW Sci-Ben-41-66-82", "END"]
    lines.append("END_SHIPS")
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def measure(pid):
    time.sleep(SETTLE_S)
    c0 = cpu_seconds(pid)
    time.sleep(MEASURE_S)
    return cpu_seconds(pid) - c0


def fly_cpu(scn):
    sock = "korvan-bench-%d" % os.getpid()
    subprocess.run(["tmux", "-L", sock, "-f", "/dev/null", "new-session", "-d", "-s", "fly", "-x", "160", "-y", "50",
                    "TERM=xterm-256color %s fly %s --modules %s" % (PROGRAM, scn, MODULES)], check=True)
    try:
        pid = None
        for _ in range(100):
            out = subprocess.run(["pgrep", "-f", "-n", "%s fly %s" % (PROGRAM, scn)], capture_output=True, text=True)
            if out.stdout.strip():
                pid = int(out.stdout.split()[0])
                break
            time.sleep(0.1)
        if pid is None:
            raise SystemExit("bench: fly did not start")
        return measure(pid)
    finally:
        subprocess.run(["tmux", "-L", sock, "kill-server"], capture_output=True)


def serve_cpu(scn):
    server = Server(PROGRAM, ["serve", scn, "--modules", MODULES, "--quiet"], WORK)
    stop = threading.Event()

    def client():
        connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
        connection.request("GET", "/api/stream?rate=%d&token=%s" % (STREAM_RATE, server.token))
        response = connection.getresponse()
        while not stop.is_set():
            response.readline()
        connection.close()

    reader = threading.Thread(target=client)
    reader.start()
    try:
        return measure(server.proc.pid)
    finally:
        stop.set()
        server.stop()
        reader.join(10)


def viewer_fps(scn):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    server = Server(PROGRAM, ["serve", scn, "--modules", MODULES, "--quiet"], WORK)
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1280,800",
                 "--user-data-dir=" + tempfile.mkdtemp(prefix="korvan-chromium-")] + (
                     ["--no-sandbox"] if os.geteuid() == 0 else []):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    try:
        driver.get(server.url)
        for _ in range(100):
            if driver.execute_script("const s = window.korvanViewer.state(); return s && s.vessels.length") == VESSELS:
                break
            time.sleep(0.1)
        time.sleep(SETTLE_S)
        f0, t0 = driver.execute_script("return window.korvanViewer.frames()"), time.time()
        time.sleep(FPS_MEASURE_S)
        f1, t1 = driver.execute_script("return window.korvanViewer.frames()"), time.time()
        return (f1 - f0) / (t1 - t0)
    finally:
        driver.quit()
        server.stop()


def main():
    os.makedirs(WORK, exist_ok=True)
    scn = os.path.join(WORK, "hundred.scn")
    scenario(scn)
    fly = fly_cpu(scn)
    serve = serve_cpu(scn)
    print("bench: %d s of processor time: fly %.3g s, serve with a stream %.3g s" % (MEASURE_S, fly, serve),
          file=sys.stderr)
    print("serve_over_fly_cpu_100: %.3g" % (serve / fly))
    print("viewer_frames_per_s_100: %.3g" % viewer_fps(scn))


if __name__ == "__main__":
    main()
