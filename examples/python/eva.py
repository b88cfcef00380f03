"""An EVA and the way back, flown from Python and checked with expectations.

    PYTHONPATH=build/python python3 examples/python/eva.py

The default scenario's KV1 stands on the ground with three aboard. Ann steps
out through the airlock (key E) and becomes a crew vessel of her own; she
walks 10 m ahead of the craft, then back to the airlock door, where the craft
takes her aboard again. Each step is checked as a script's `expect` lines
would check it: a failed one raises AssertionError with the runner's message.
"""

import korvan3


def main():
    with korvan3.Simulation() as sim:
        assert [m["name"] for m in sim.crew("KV1")] == ["Ann", "Ben", "Cleo"]

        sim.key("KV1", "E")
        sim.step()
        sim.expect('hud "EVA OK - Ann left the ship"')
        sim.expect("vessel UMmu_Capt-Ann UMmu")
        sim.expect("empty-mass KV1 8146")
        assert [m["name"] for m in sim.crew("KV1")] == ["Cleo", "Ben"]
        print(f"t={sim.time:.2f} s: {sim.hud()}")

        # 10 m ahead of the craft, on the ground.
        sim.command("focus UMmu_Capt-Ann")
        sim.command("place UMmu_Capt-Ann KV1 0 0 10")
        sim.run(5)
        sim.expect("ground UMmu_Capt-Ann yes")
        sim.expect("offset UMmu_Capt-Ann KV1 0 -0.2345 10")
        walker = sim.flight("UMmu_Capt-Ann")
        print(f"t={sim.time:.2f} s: Ann stands at z={walker['z']:.1f} m, the craft's crew is "
              f"{int(sim.flight('KV1')['crew'])}")

        # Back at the airlock door: aboard within a quarter of a second.
        sim.command("place UMmu_Capt-Ann KV1 0 0 2")
        assert sim.until("crew(KV1) == 3", timeout=0.25)
        sim.step()
        sim.expect("no-vessel UMmu_Capt-Ann")
        sim.expect("focus KV1")
        sim.expect('hud "Capt \\"Ann\\" aged 30 entered into our ship"')
        sim.expect("empty-mass KV1 8216")
        print(f"t={sim.time:.2f} s: {sim.hud()}")

        events = [e for e in sim.events() if e["kind"] in ("created", "deleted")]
        print("vessels created and deleted:", ", ".join(f"{e['kind']} {e['vessel']}" for e in events))


if __name__ == "__main__":
    main()
