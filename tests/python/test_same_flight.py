"""A flight driven from Python and the same flight as a korvan-sim script end
in the same saved text: the calls go through the runner's own commands."""

import pytest

import korvan3
from conftest import EXAMPLES, run_cli

MOON = EXAMPLES / "moon-landing.scn"


def moon_hop(sim):
    for level, seconds in [(0.04, 5), (0, 3.5), (0.0268, 12), (0, 2)]:
        sim.thrust("KV1", "hover", level)
        sim.run(seconds)


MOON_HOP = """
thrust KV1 hover 0.04
run 5
thrust KV1 hover 0
run 3.5
thrust KV1 hover 0.0268
run 12
thrust KV1 hover 0
run 2
"""


def eva_and_back(sim):
    sim.key("KV1", "E")
    sim.step()
    sim.command("place UMmu_Capt-Ann KV1 0 0 10")
    sim.run(5)
    assert sim.until("crew(KV1) == 2", timeout=1)
    sim.command("place UMmu_Capt-Ann KV1 0 0 2")
    sim.run(1)
    sim.key("KV1", "2")
    sim.step(10)


EVA_AND_BACK = """
key E
step
place UMmu_Capt-Ann KV1 0 0 10
run 5
until crew(KV1) == 2 timeout 1
place UMmu_Capt-Ann KV1 0 0 2
run 1
focus KV1
key 2
step 10
"""


@pytest.mark.parametrize("scenario, drive, script", [(MOON, moon_hop, MOON_HOP), (None, eva_and_back, EVA_AND_BACK)],
                         ids=["moon-hop", "eva-and-back"])
def test_python_and_script_save_the_same(in_tmp, scenario, drive, script):
    (in_tmp / "flight.ksim").write_text(script)
    args = ["run"] + ([scenario] if scenario else []) + ["--script", "flight.ksim", "--save", "cli.scn", "--quiet"]
    run_cli(*args)
    with korvan3.Simulation(scenario) as sim:
        drive(sim)
        sim.save("python.scn")
        text = sim.save()
    assert (in_tmp / "python.scn").read_text() == text
    assert text == (in_tmp / "cli.scn").read_text()
