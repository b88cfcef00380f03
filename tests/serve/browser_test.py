"""The viewer page in a real browser (headless Chromium driven by Selenium),
live from korvan-sim serve and replaying a trace with korvan-sim view. The
screenshots go to the build tree (live.png, replay.png).
Usage: browser_test.py KORVAN_SIM MODULES EXAMPLES BUILD_DIR"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from serve_support import Server, part, program_command, vessel

SKIP = 77
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.common.by import By
except ImportError:
    print("skipped: Selenium (python3-selenium) is not installed")
    sys.exit(SKIP)

PROGRAM, MODULES, EXAMPLES, BUILD = sys.argv[1:5]
SCENARIO = os.path.join(EXAMPLES, "leo-station.scn")
WAIT_S = 20
# What a pixel of the empty sky is: the page's clear colour, black.
BACKGROUND = (0, 0, 0)
# Where the Earth stands in the view (fractions of the width and height):
# the camera stands off the vessel, at the middle of the view left of the
# panel, away from the Earth and toward the orbit's pole, far enough for the
# whole Earth to show above the vessel.
EARTH_BOX = [0.28, 0.2, 0.1, 0.15]
# Sky all round the Earth: strips along the top and left edges and beside the panel.
SKY_BOXES = [[0.1, 0.0, 0.5, 0.02], [0.0, 0.05, 0.02, 0.6], [0.62, 0.05, 0.02, 0.6]]

# The boxes of the vessels' names shown, [name, left, top, right, bottom].
LABELS_JS = """
return Array.from(document.querySelectorAll('.vessel-label')).filter(l => l.style.display !== 'none').map(l => {
  const r = l.getBoundingClientRect();
  return [l.dataset.vessel, r.left, r.top, r.right, r.bottom];
});
"""

# The share of pixels in a box that differ from the background, read from
# the WebGL canvas (drawn with its buffer kept).
PIXELS_JS = """
const gl = document.querySelector('#view canvas');
const c = document.createElement('canvas');
c.width = gl.width; c.height = gl.height;
const g = c.getContext('2d');
g.drawImage(gl, 0, 0);
const [fx, fy, fw, fh] = arguments[0];
const d = g.getImageData(Math.round(fx * c.width), Math.round(fy * c.height),
                         Math.round(fw * c.width), Math.round(fh * c.height)).data;
let other = 0;
for (let i = 0; i < d.length; i += 4) if (d[i] + d[i + 1] + d[i + 2] > 24) ++other;  // the clear colour is black
return other / (d.length / 4);
"""


def browser():
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    driver = shutil.which("chromedriver")
    if not chromium or not driver:
        print("skipped: chromium and chromedriver are not on PATH")
        sys.exit(SKIP)
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--window-size=1400,900",
             "--user-data-dir=" + tempfile.mkdtemp(prefix="korvan-chromium-")]
    # Chromium's sandbox refuses to start as root.
    if os.geteuid() == 0:
        flags.append("--no-sandbox")
    for f in flags:
        options.add_argument(f)
    return webdriver.Chrome(service=Service(driver), options=options)


def wait_for(what, check, timeout=WAIT_S):
    end = time.time() + timeout
    last = None
    while time.time() < end:
        try:
            last = check()
            if last:
                return last
        except Exception as e:  # noqa: BLE001 - the page may not be ready yet
            last = e
        time.sleep(0.1)
    raise AssertionError("%s: never came (last: %r)" % (what, last))


def text_of(d, selector):
    """The text of an element, read at once (the panel is drawn anew with every state)."""
    return d.execute_script("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", selector)


def attribute_of(d, selector, name):
    return d.execute_script("const e = document.querySelector(arguments[0]);"
                            "return e ? e.getAttribute(arguments[1]) : null;", selector, name)


def altitude_metres(text):
    value, unit = text.split()
    return float(value) * (1000 if unit == "km" else 1)


class LiveViewTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = os.path.join(BUILD, "work", "browser")
        os.makedirs(cls.work, exist_ok=True)
        cls.server = Server(PROGRAM, ["serve", SCENARIO, "--modules", MODULES, "--paused", "--quiet"], cls.work)
        cls.driver = browser()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()

    def test_live_page_draws_shows_the_focus_takes_keys_and_follows_the_stream(self):
        d = self.driver
        d.get(self.server.url)
        wait_for("the focus vessel's name", lambda: text_of(d, "#focus-name") == "KV1")
        # Paused: the page and the state show the same moment.
        shown = wait_for("the altitude", lambda: text_of(d, "#altitude"))
        state = self.server.state()
        kv1 = vessel(state, "KV1")
        self.assertAlmostEqual(altitude_metres(shown), kv1["flight"]["altitude"], delta=0.6)
        self.assertIn("Near Earth", text_of(d, "#flight"))
        self.assertIn("Ann", text_of(d, "#crew"))
        # The middle of the view is the Earth behind the vessel (just above
        # and to the left of it), the bottom left corner sky.
        wait_for("the Earth drawn", lambda: d.execute_script(PIXELS_JS, EARTH_BOX) > 0.9)
        for box in SKY_BOXES + [[0.0, 0.9, 0.05, 0.1]]:
            self.assertLess(d.execute_script(PIXELS_JS, box), 0.01, "the Earth cut off at %s" % box)
        # The coastlines on the map (the Earth's shores as one path).
        wait_for("the coastlines", lambda: len(attribute_of(d, "#coast", "d") or "") > 10000)
        # The three stand close together: their names do not cover each
        # other, and the focus vessel's is shown.
        labels = wait_for("the names placed", lambda: len(d.execute_script(LABELS_JS)) == 3 and d.execute_script(LABELS_JS))
        for i, a in enumerate(labels):
            for b in labels[i + 1:]:
                self.assertFalse(a[1] < b[3] and b[1] < a[3] and a[2] < b[4] and b[2] < a[4], "%s covers %s" % (a, b))

        # Space resumes, G raises the gear: its gauge leaves 1.
        body = d.find_element(By.TAG_NAME, "body")
        gear = lambda: float(attribute_of(d, '.gauge[data-part="gear"]', "data-position"))
        self.assertEqual(gear(), part(kv1, "gear")["position"])
        body.send_keys(" ")
        wait_for("running", lambda: "running" in text_of(d, "#pacing"))
        start = part(kv1, "gear")["position"]
        body.send_keys("g")
        wait_for("the gear gauge moving", lambda: abs(gear() - start) > 0.05)
        self.assertIn("moving to", text_of(d, '.gauge[data-part="gear"]'))
        # The stream moves the time on.
        t0 = float(attribute_of(d, "#time", "data-t"))
        wait_for("the time from the stream", lambda: float(attribute_of(d, "#time", "data-t")) > t0 + 0.5)
        # The ground track grows with the stream, and the point under the vessel is on the map.
        wait_for("a ground track", lambda: (attribute_of(d, "#track-path", "d") or "").count("L") > 3)
        lon = vessel(self.server.state(), "KV1")["flight"]["lon"]
        self.assertAlmostEqual(float(attribute_of(d, "#track-point", "cx")), (lon + 180), delta=5)
        # Tab moves the focus on, and the panel with it.
        body.send_keys(Keys.TAB)
        wait_for("a new focus", lambda: text_of(d, "#focus-name") != "KV1")
        self.assertNotEqual(self.server.state()["focus"], "KV1")
        body.send_keys(Keys.SHIFT + Keys.TAB)
        wait_for("KV1 again", lambda: text_of(d, "#focus-name") == "KV1")
        time.sleep(0.5)
        d.save_screenshot(os.path.join(BUILD, "live.png"))
        self.assertEqual(self.server.command("pause")[0], 200)


class ReplayViewTest(unittest.TestCase):
    def test_replay_of_a_trace_draws_and_its_slider_moves_the_time(self):
        work = os.path.join(BUILD, "work", "replay")
        os.makedirs(work, exist_ok=True)
        script = os.path.join(work, "orbit.ksim")
        with open(script, "w") as f:
            f.write("key G\nrun 600\n")
        trace = os.path.join(work, "orbit.csv")
        czml = os.path.join(work, "orbit.czml")
        subprocess.run(program_command(PROGRAM, ["run", SCENARIO, "--modules", MODULES, "--script", script, "--quiet",
                                                 "--trace", trace, "--trace-every", "1s", "--czml", czml]),
                       check=True, cwd=work, timeout=120)
        rows = {}
        with open(trace) as f:
            for row in csv.DictReader(f):
                if row["vessel"] == "KV1":
                    rows[round(float(row["time"]), 6)] = row
        server = Server(PROGRAM, ["view", trace, "--mjd", "60310.5"], work)
        d = browser()
        try:
            d.get(server.url)
            wait_for("the replay's slider", lambda: d.find_element(By.ID, "replay").is_displayed())
            wait_for("the focus vessel", lambda: text_of(d, "#focus-name") in ("KV1", "Haven"))
            # Tab goes through the vessels (their labels stand on each other).
            for _ in range(3):
                if text_of(d, "#focus-name") == "KV1":
                    break
                d.find_element(By.TAG_NAME, "body").send_keys(Keys.TAB)
                time.sleep(0.3)
            wait_for("KV1 in focus", lambda: text_of(d, "#focus-name") == "KV1")
            # The slider at 70 %: t = 420 s.
            d.execute_script("const s = document.getElementById('slider'); s.value = 700;"
                             "s.dispatchEvent(new Event('input'));")
            wait_for("t=420", lambda: attribute_of(d, "#time", "data-t") == "420")
            shown = altitude_metres(text_of(d, "#altitude"))
            self.assertAlmostEqual(shown, float(rows[420.0]["altitude_m"]), delta=0.6)
            gear = float(attribute_of(d, '.gauge[data-part="gear"]', "data-position"))
            self.assertEqual(gear, float(rows[420.0]["anim_states"].split(";")[7]))
            wait_for("the Earth drawn", lambda: d.execute_script(PIXELS_JS, EARTH_BOX) > 0.9)
            # The ground track from the whole trace.
            status, track = server.request("GET", "/api/track?vessel=KV1")
            self.assertEqual(status, 200)
            self.assertEqual(len(track["points"]), len(rows))
            self.assertEqual(server.command("key G")[0], 409)
            # The run's CZML, loaded through the page's file box: a path per vessel.
            d.find_element(By.ID, "czml-file").send_keys(czml)
            wait_for("the CZML paths", lambda: attribute_of(d, "#czml-status", "data-paths") == "3")
            self.assertEqual(int(attribute_of(d, "#czml-status", "data-samples")), 3 * len(rows))
            d.save_screenshot(os.path.join(BUILD, "replay.png"))
        finally:
            d.quit()
            server.stop()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
