"""korvan3.sweep on a dask.distributed cluster of local worker processes,
and without a client on local processes: both give the table a local
`korvan-sim sweep -j N` gives (less the wall time)."""
import os
import subprocess

import pytest

distributed = pytest.importorskip("distributed")
pd = pytest.importorskip("pandas")

import korvan3  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SWEEP = os.path.join(HERE, "..", "..", "examples", "sweep", "landing.sweep")
COLLECT = ("vy(KV1)", "crew(KV1)")


@pytest.fixture(scope="module")
def local_table(tmp_path_factory):
    out = tmp_path_factory.mktemp("local") / "sweep"
    args = [korvan3.find_program(), "sweep", SWEEP, "--out", str(out), "-j", "4"]
    for quantity in COLLECT:
        args += ["--collect", quantity]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    return korvan3.read_results(str(out / "results.csv"))


def without_wall_time(table):
    return table.drop(columns="wall_time_s")


def test_dask_workers_give_the_local_table(local_table, tmp_path):
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        table = korvan3.sweep(SWEEP, client=client, collect=COLLECT, out=tmp_path / "dask")
        # Each case ran in a worker's process, not here.
        workers = set(client.run(os.getpid).values())
    assert len(workers) == 2 and os.getpid() not in workers
    pd.testing.assert_frame_equal(without_wall_time(table), without_wall_time(local_table))
    assert list(table["case"]) == ["landing-%03d" % i for i in range(1, 9)]
    assert (table["exit_status"] == "0").all()
    # Touchdown within what the crew survives, every landing.
    assert table["vy(KV1)"].between(-3.0, 0.0).all()
    assert (tmp_path / "dask" / "junit.xml").is_file()


def test_without_a_client_local_processes(local_table):
    table = korvan3.sweep(SWEEP, collect=COLLECT, jobs=2)
    pd.testing.assert_frame_equal(without_wall_time(table), without_wall_time(local_table))


def test_a_bad_sweep_raises(tmp_path):
    bad = tmp_path / "bad.sweep"
    bad.write_text("grid\nparam h uniform 1 2\n")
    with pytest.raises(korvan3.SweepError, match="bad.sweep:2"):
        korvan3.sweep(bad)
