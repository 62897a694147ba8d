"""Recordings, frame files and figures through the module, against the
files and figures of the program's own commands."""

from __future__ import annotations

import csv
import datetime
import json

import numpy as np
import pytest

import pelm
from conftest import run_pelm


def csv_rows(path):
    with open(path, newline="") as file:
        return list(csv.reader(file))[1:]


def test_a_recording_round_trips_through_python_and_the_csv(tmp_path):
    run_pelm("record", "--simulate", "-n", "3", "-o", "rec.csv", cwd=tmp_path)
    times, frames = recording = pelm.read_recording(tmp_path / "rec.csv")
    assert times.dtype == np.dtype("datetime64[ms]") and frames.dtype == np.uint8 and frames.shape == (3, 16, 10)
    # What the module read is what the lines say, read here another way.
    for k, row in enumerate(csv_rows(tmp_path / "rec.csv")):
        stamp = datetime.datetime.fromisoformat(row[0])
        assert times[k] == np.datetime64(stamp.astimezone(datetime.timezone.utc).replace(tzinfo=None), "ms")
        assert recording.utc_offsets[k] == stamp.utcoffset().total_seconds() // 60
        np.testing.assert_array_equal(frames[k].ravel(), np.array(row[1:], dtype=int))
    pelm.write_recording(tmp_path / "copy.csv", times, frames, utc_offsets=recording.utc_offsets)
    assert (tmp_path / "copy.csv").read_bytes() == (tmp_path / "rec.csv").read_bytes()


def test_written_times_carry_the_offset_asked_for_or_the_local_one(tmp_path):
    times = np.array(["2026-12-22T13:03:07.123", "2026-07-01T00:00:00.000"], dtype="datetime64[ms]")
    frames = np.arange(2 * 160).reshape(2, 16, 10) % 256
    pelm.write_recording(tmp_path / "a.csv", times, frames, utc_offsets=[60, -330])
    rows = csv_rows(tmp_path / "a.csv")
    assert [row[0] for row in rows] == ["2026-12-22T14:03:07.123+01:00", "2026-06-30T18:30:00.000-05:30"]
    pelm.write_recording(tmp_path / "b.csv", times, frames)
    back = pelm.read_recording(tmp_path / "b.csv")
    np.testing.assert_array_equal(back.times, times)
    np.testing.assert_array_equal(back.frames, frames)
    local = [int(datetime.datetime.fromtimestamp(t.astype(int) / 1000).astimezone().utcoffset().total_seconds() // 60)
             for t in times]
    np.testing.assert_array_equal(back.utc_offsets, local)


def test_a_recording_that_is_none_is_refused(tmp_path):
    header = (tmp_path / "h.csv")
    pelm.write_recording(header, np.array([0], dtype="datetime64[ms]"), np.zeros((1, 16, 10), np.uint8), 0)
    good = header.read_text()
    cases = [
        ("cut short", good + good.splitlines()[1][:100], None),  # a last line without its end is left out
        ("bad value", good + good.splitlines()[1].replace(",0", ",256", 1) + "\n", 3),
        ("no header", "time,a\n", 1),
    ]
    for name, text, bad_line in cases:
        path = tmp_path / f"{name}.csv"
        path.write_text(text)
        if bad_line is None:
            assert len(pelm.read_recording(path).frames) == 1
            continue
        with pytest.raises(pelm.RecordingError) as refused:
            pelm.read_recording(path)
        assert refused.value.line == bad_line and str(path) in str(refused.value), name
    with pytest.raises(pelm.FileError) as missing:
        pelm.read_recording(tmp_path / "none.csv")
    assert missing.value.code == 53 and isinstance(missing.value, OSError)


def test_write_recording_checks_every_frame_before_the_file(tmp_path):
    times = np.array([0, 1], dtype="datetime64[ms]")
    cases = [
        (np.full((2, 16, 10), 256), ValueError),
        (np.full((2, 16, 10), -1), ValueError),
        (np.full((2, 16, 10), 1.5), TypeError),
        (np.zeros((2, 10, 16), int), ValueError),
        (np.zeros((3, 16, 10), int), ValueError),
    ]
    for frames, error in cases:
        with pytest.raises(error):
            pelm.write_recording(tmp_path / "x.csv", times, frames)
    with pytest.raises(ValueError, match="23:59"):
        pelm.write_recording(tmp_path / "x.csv", times, np.zeros((2, 16, 10), int), utc_offsets=1440)
    with pytest.raises(ValueError, match="9999"):
        pelm.write_recording(tmp_path / "x.csv", np.array(["10000-01-01"], "datetime64[ms]"),
                             np.zeros((1, 16, 10), int), utc_offsets=0)
    assert not (tmp_path / "x.csv").exists()


def test_frame_files_are_the_programs(tmp_path):
    run_pelm("scan", "--simulate", "-o", "scan.dat", cwd=tmp_path)
    frame = pelm.read_frame_file(tmp_path / "scan.dat")
    assert frame.dtype == np.float32 and frame.shape == (16, 10)
    pelm.write_frame_file(tmp_path / "copy.dat", frame)
    assert (tmp_path / "copy.dat").read_bytes() == (tmp_path / "scan.dat").read_bytes()
    half = frame / 2  # not whole numbers any more
    pelm.write_frame_file(tmp_path / "half.dat", half)
    np.testing.assert_array_equal(pelm.read_frame_file(tmp_path / "half.dat"), half)

    (tmp_path / "short.dat").write_bytes(b" 1 \r\n" * 10)
    (tmp_path / "word.dat").write_bytes(b" 1 \r\n" * 5 + b"one\r\n" + b" 1 \r\n" * 154)
    for name, code in [("short.dat", 62), ("word.dat", 5), ("none.dat", 53)]:
        with pytest.raises(pelm.FileError) as failed:
            pelm.read_frame_file(tmp_path / name)
        assert failed.value.code == code and name in str(failed.value), name
    for bad in [np.zeros((10, 16)), np.full((16, 10), np.inf)]:
        with pytest.raises(ValueError):
            pelm.write_frame_file(tmp_path / "bad.dat", bad)
    (tmp_path / "ro").mkdir()
    with pytest.raises(pelm.FileError):
        pelm.write_frame_file(tmp_path / "ro", frame)  # a folder is no frame file


@pytest.mark.parametrize("tolerance", ["0", "5", "150"])
def test_figures_are_the_ones_the_commands_print(tmp_path, tolerance):
    # Two different parts: the simulated sensor's first two frames.
    run_pelm("record", "--simulate", "-n", "2", "-o", "rec.csv", cwd=tmp_path)
    good, new = pelm.read_recording(tmp_path / "rec.csv").frames
    pelm.write_frame_file(tmp_path / "good.dat", good)
    pelm.write_frame_file(tmp_path / "new.dat", new)

    # 1: not within tolerance.
    compared = json.loads(run_pelm("compare", "good.dat", "new.dat", "--tolerance", tolerance, "--json",
                                   cwd=tmp_path, statuses=(0, 1)).stdout)
    result = pelm.compare(good, new, float(tolerance))
    assert (result.good_area, result.new_area, result.tolerance, result.within) == (
        np.float32(compared["good_area"]), np.float32(compared["new_area"]), np.float32(compared["tolerance"]),
        compared["within"])
    assert pelm.contact_area(good) == result.good_area
    np.testing.assert_array_equal(pelm.contact_area(np.stack([good, new])), [result.good_area, result.new_area])

    measured = json.loads(run_pelm("edge", "new.dat", "--json", cwd=tmp_path).stdout)
    angle, offset = found = pelm.edge(new)
    assert (angle, offset) == (np.float32(measured["angle_degrees"]), np.float32(measured["offset_inches"]))
    assert found.rows == tuple(np.float32(row) for row in measured["edge_rows"])
