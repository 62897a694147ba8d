"""References, verdicts and the history through the module, against the
program's own pelm reference, pelm inspect and pelm history on the same
parts."""

from __future__ import annotations

import datetime
import json

import numpy as np
import pytest

import pelm
from conftest import SimulatedSensor, run_pelm

PARTS = 16


def inspect_json(station, *args: str) -> dict:
    done = run_pelm("inspect", *args, "--json", "--db", "pelm.db", cwd=station, statuses=(0, 1))
    return json.loads(done.stdout)


def history_json(station, *filters: str) -> list[dict]:
    return json.loads(run_pelm("history", "--json", "--db", "pelm.db", *filters, cwd=station).stdout)


def milliseconds(stamp: str) -> int:
    moment = datetime.datetime.fromisoformat(stamp)
    return (moment - datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)) // datetime.timedelta(milliseconds=1)


@pytest.fixture(scope="module")
def station(tmp_path_factory):
    """A station's folder: good parts recorded from a simulated line, the
    references bracket (made from them) and cover (the same under a tighter
    tolerance) in pelm.db, and parts of a line with many bad ones inspected
    there by pelm inspect, each inspection as it printed it."""
    folder = tmp_path_factory.mktemp("station")
    good = SimulatedSensor("--line", "--fast", "--seed", "3")
    try:
        run_pelm("record", "--port", good.device, "-n", "12", "-o", "good.csv", cwd=folder)
    finally:
        good.close()
    run_pelm("reference", "create", "bracket", "--recording", "good.csv", "--db", "pelm.db", "--tolerance", "4",
             "--angle-limit", "2.5", cwd=folder)
    run_pelm("reference", "create", "cover", "--recording", "good.csv", "--db", "pelm.db", "--tolerance", "1",
             cwd=folder)
    line = SimulatedSensor("--line", "--defects", "0.5", "--fast", "--seed", "9")
    try:
        printed = [inspect_json(folder, "--reference", "cover" if k % 4 == 3 else "bracket", "--port", line.device,
                                "--part-id", f"p{k}", "--station", "s1") for k in range(PARTS)]
    finally:
        line.close()
    return folder, printed


def test_a_reference_built_here_is_the_one_the_program_makes(station):
    folder, _ = station
    times, frames = pelm.read_recording(folder / "good.csv")
    parts = frames[pelm.contact_area(frames) > 0]  # the pad between parts, as reference create leaves it out
    built = pelm.Reference.build("bracket", parts, tolerance=4, angle_limit=2.5)
    stored = pelm.Reference.stored(folder / "pelm.db", "bracket@1")
    assert (stored.key, built.key) == ("bracket@1", "bracket")
    assert built.part_count == stored.part_count == len(parts)
    assert built.limits == stored.limits == pelm.Limits(tolerance=4, angle_limit=2.5)
    np.testing.assert_array_equal(built.element_means, stored.element_means)
    np.testing.assert_array_equal(built.element_spreads, stored.element_spreads)
    assert (built.area, built.angle, built.offset) == (stored.area, stored.angle, stored.offset)

    # The program's export reads here as what the history holds, and what is
    # saved here the program imports as the same reference.
    run_pelm("reference", "export", "bracket", "-o", "exported.json", "--db", "pelm.db", cwd=folder)
    assert pelm.Reference.load(folder / "exported.json") == stored
    built.save(folder / "saved.json")
    run_pelm("reference", "import", "saved.json", "--db", "other.db", cwd=folder)
    imported = pelm.Reference.stored(folder / "other.db", "bracket")
    np.testing.assert_array_equal(imported.element_spreads, built.element_spreads)
    assert (imported.limits, imported.area, imported.part_count) == (built.limits, built.area, built.part_count)
    assert pelm.Reference.from_json(stored.to_json()) == stored


def test_inspect_decides_every_part_as_pelm_inspect(station):
    folder, printed = station
    with pelm.History(folder / "pelm.db") as history:
        references = {r.key: r for r in history.references()}
    assert set(references) == {"bracket@1", "cover@1"}
    for shown in printed:
        decision = pelm.inspect(references[f"{shown['reference']}@{shown['reference_version']}"], shown["frame"])
        assert decision.verdict == shown["verdict"] and decision.passed == (shown["verdict"] == "pass")
        assert decision.reasons == shown["reasons"]
        assert decision.contact_area == np.float32(shown["contact_area"])
        assert decision.angle == np.float32(shown["angle_degrees"])
        assert decision.offset == np.float32(shown["offset_inches"])
        assert decision.outside_elements == shown["outside_elements"] == np.count_nonzero(decision.outside)
    # The line's bad parts fail for each kind of reason.
    reasons = " ".join(reason for shown in printed for reason in shown["reasons"])
    assert {"pass", "fail"} == {shown["verdict"] for shown in printed}
    assert "contact area" in reasons and "outside" in reasons and "edge angle" in reasons


def test_the_elements_outside_are_those_beyond_their_spreads(station):
    folder, printed = station
    reference = pelm.Reference.stored(folder / "pelm.db", "bracket")
    frame = np.rint(reference.element_means).astype(np.uint8)
    # Two elements the part presses on, away from the columns the edge is
    # measured in (1, 5, 6 and 10), pressed much harder.
    pressed = [[2, 3], [4, 7]]
    assert all(frame[r, c] > 4 for r, c in pressed)
    for r, c in pressed:
        frame[r, c] += 60
    decision = pelm.inspect(reference, frame)
    assert np.argwhere(decision.outside).tolist() == pressed
    assert decision.passed and decision.outside_elements == 2  # within the 4 allowed
    # A frame file's float32 values are taken when they are whole.
    again = pelm.inspect(reference, frame.astype(np.float32))
    assert again._replace(outside=None) == decision._replace(outside=None)
    np.testing.assert_array_equal(again.outside, decision.outside)


def test_the_history_as_arrays_is_what_pelm_history_lists(station):
    folder, printed = station
    times = [shown["time"] for shown in printed]
    filters = [
        ({}, []),
        ({"verdict": "fail"}, ["--verdict", "fail"]),
        ({"verdict": "pass", "reference": "bracket"}, ["--verdict", "pass", "--reference", "bracket"]),
        ({"reference": "cover"}, ["--reference", "cover"]),
        ({"reference": "missing"}, ["--reference", "missing"]),
        ({"since": times[5], "until": times[11]}, ["--since", times[5], "--until", times[11]]),
        ({"since": datetime.datetime.fromisoformat(times[5])}, ["--since", times[5]]),
        ({"until": np.datetime64(milliseconds(times[3]), "ms")}, ["--until", times[3]]),
    ]
    with pelm.History(folder / "pelm.db") as history:
        for given, options in filters:
            listed = history_json(folder, *options)
            got = history.inspections(**given)
            assert len(got) == len(listed), given
            assert got.id.tolist() == [i["id"] for i in listed]
            assert got.time.astype(np.int64).tolist() == [milliseconds(i["time"]) for i in listed]
            assert got.verdict.tolist() == [i["verdict"] for i in listed]
            assert got.reasons == [i["reasons"] for i in listed]
            assert got.part_id.tolist() == [i["part_id"] for i in listed]
            assert got.reference.tolist() == [f"{i['reference']}@{i['reference_version']}" for i in listed]
            assert got.uid.tolist() == [i["uid"] for i in listed]
            assert got.station.tolist() == ["s1"] * len(listed)
            np.testing.assert_array_equal(got.contact_area, np.array([i["contact_area"] for i in listed], np.float32))
            np.testing.assert_array_equal(got.angle, np.array([i["angle_degrees"] for i in listed], np.float32))
            np.testing.assert_array_equal(got.offset, np.array([i["offset_inches"] for i in listed], np.float32))
            np.testing.assert_array_equal(got.frames, np.array([i["frame"] for i in listed], np.uint8).reshape(-1, 16, 10))
        everything = history.inspections()
    assert len(everything) == PARTS and everything.frames.dtype == np.uint8
    assert everything.time.dtype == np.dtype("datetime64[ms]") and everything.contact_area.dtype == np.float32


def test_calibrated_inspections_come_with_their_force_and_others_with_none(station, tmp_path):
    folder, printed = station
    random = np.random.default_rng(5)
    times = np.datetime64("2026-12-22T13:00", "ms") + np.arange(6) * np.timedelta64(183, "ms")
    for name, counts in (("low.csv", 40), ("high.csv", 120)):
        pelm.write_recording(tmp_path / name, times, np.clip(counts + random.integers(-3, 4, (6, 16, 10)), 0, 255))
    run_pelm("calibrate", "-o", "cal.json", "--level", "20=low.csv", "--level", "50=high.csv", cwd=tmp_path)
    run_pelm("reference", "create", "bracket", "--recording", str(folder / "good.csv"), "--db", "pelm.db", cwd=tmp_path)
    part = tmp_path / "part.dat"
    pelm.write_frame_file(part, np.array(printed[0]["frame"], np.uint8))
    plain = inspect_json(tmp_path, "--reference", "bracket", str(part))
    shown = inspect_json(tmp_path, "--reference", "bracket", "--calibration", "cal.json", str(part))
    assert "total_force_n" not in plain and shown["total_force_n"] > 0
    with pelm.History(tmp_path / "pelm.db") as history:
        got = history.inspections()
    assert np.isnan(got.force_n[0]) and np.isnan(got.centre_of_force[0]).all() and got.calibration[0] == ""
    assert got.force_n[1] == np.float32(shown["total_force_n"]) and got.peak_kpa[1] == np.float32(shown["peak_kpa"])
    np.testing.assert_array_equal(got.centre_of_force[1], np.array(shown["centre_of_force_element"], np.float32))
    assert got.calibration[1] == shown["calibration"] == pelm.Calibration(tmp_path / "cal.json").id


def test_what_cannot_be_is_refused_in_the_programs_words(station, tmp_path):
    folder, printed = station
    frames = np.array([printed[0]["frame"]] * 3, np.uint8)
    (tmp_path / "notes.db").write_text("not a database\n")
    (tmp_path / "bad.json").write_text('{"format": "pelm-reference"}\n')
    cases = [
        (lambda: pelm.Reference.build("a bracket", frames), ValueError, "'a bracket' is no reference name"),
        (lambda: pelm.Reference.build("bracket", frames[:1]), ValueError, "a reference needs at least 2 good parts"),
        (lambda: pelm.Reference.build("bracket", np.zeros((3, 16, 10), np.uint8)), ValueError, "shows no contact"),
        (lambda: pelm.Reference.build("bracket", frames, spreads=0), ValueError, "the number of spreads must be above 0"),
        (lambda: pelm.Reference.build("bracket", frames[:, :8]), ValueError, "16 rows by 10 columns"),
        (lambda: pelm.inspect(pelm.Reference.build("b", frames), np.full((16, 10), 256)), ValueError,
         "row 1, column 1 holds a value no sensor sends"),
        (lambda: pelm.Reference.stored(folder / "pelm.db", "bracket@7"), pelm.FileError, "no reference bracket@7"),
        (lambda: pelm.Reference.stored(folder / "pelm.db", "bracket@x"), ValueError, "'x' is no version"),
        (lambda: pelm.Reference.load(tmp_path / "bad.json"), pelm.FileError, "bad.json"),
        (lambda: pelm.History(tmp_path / "missing.db"), pelm.FileError, "missing.db"),
        (lambda: pelm.History(tmp_path / "notes.db"), pelm.FileError, "notes.db"),
        (lambda: pelm.History(folder / "pelm.db").inspections(since="yesterday"), ValueError,
         "since needs a date or a time, as 2026-12-22 or 2026-12-22T14:03, not 'yesterday'"),
        (lambda: pelm.History(folder / "pelm.db").inspections(verdict="good"), ValueError, "verdict is pass or fail"),
        (lambda: pelm.History(folder / "pelm.db").inspections(reference="a b"), ValueError, "is no reference name"),
    ]
    for make, error, words in cases:
        with pytest.raises(error, match=words.replace("(", r"\(").replace(")", r"\)")):
            make()
    assert not (tmp_path / "missing.db").exists()  # reading a history never makes one
    with pytest.raises(pelm.FileError) as raised:
        pelm.Reference.stored(folder / "pelm.db", "bracket@7")
    assert raised.value.code == 53
