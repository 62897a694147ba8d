"""HDF5 files of recordings, read back with h5py."""

from __future__ import annotations

import numpy as np
import pytest

import pelm
from conftest import run_pelm

h5py = pytest.importorskip("h5py")


def test_an_exported_recording_reads_back_in_h5py_with_the_same_values(tmp_path):
    run_pelm("record", "--simulate", "-n", "3", "-o", "rec.csv", cwd=tmp_path)
    recording = pelm.read_recording(tmp_path / "rec.csv")
    assert pelm.export(tmp_path / "rec.csv", tmp_path / "rec.h5") == 3
    with h5py.File(tmp_path / "rec.h5", "r") as h5:
        frames, time = h5["frames"], h5["time"]
        assert frames.dtype == np.uint8 and frames.shape == (3, 16, 10)
        np.testing.assert_array_equal(frames[()], recording.frames)
        assert frames.compression == "gzip" and frames.chunks == (1024, 16, 10)
        assert time.dtype == np.int64
        np.testing.assert_array_equal(time[()], recording.times.astype(np.int64))
        assert time.attrs["utc_offset_minutes"] == recording.utc_offsets[0]
        assert "1970-01-01" in time.attrs["units"]
        assert h5.attrs["pad_name"] == "PELM 16 x 10"
        assert h5.attrs["software_version"] == "pelm " + pelm.__version__
        assert h5.attrs["element_pitch_inches"] == np.float32(0.071)
        assert "utc_offset_minutes" not in h5  # one offset throughout


def test_arrays_export_as_their_recording_does(tmp_path):
    times = np.datetime64("2026-03-29T00:59:59.900", "ms") + np.arange(4) * np.timedelta64(40, "ms")
    frames = (np.arange(4 * 160).reshape(4, 16, 10) * 7) % 256
    offsets = [60, 60, 120, 120]  # the clocks go forward
    pelm.write_recording(tmp_path / "rec.csv", times, frames, utc_offsets=offsets)
    pelm.export(tmp_path / "rec.csv", tmp_path / "from_file.h5")
    assert pelm.export(pelm.read_recording(tmp_path / "rec.csv"), tmp_path / "from_arrays.h5") == 4
    for name in ["from_file.h5", "from_arrays.h5"]:
        with h5py.File(tmp_path / name, "r") as h5:
            np.testing.assert_array_equal(h5["frames"][()], frames)
            np.testing.assert_array_equal(h5["time"][()], times.astype(np.int64))
            np.testing.assert_array_equal(h5["utc_offset_minutes"][()], offsets)


def test_a_failed_export_leaves_the_output_as_it_was(tmp_path):
    (tmp_path / "bad.csv").write_text("time,a\n")
    (tmp_path / "out.h5").write_bytes(b"old")
    with pytest.raises(pelm.RecordingError):
        pelm.export(tmp_path / "bad.csv", tmp_path / "out.h5")
    with pytest.raises(pelm.FileError) as missing:
        pelm.export(tmp_path / "none.csv", tmp_path / "out.h5")
    assert missing.value.code == 53
    assert (tmp_path / "out.h5").read_bytes() == b"old"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["bad.csv", "out.h5"]
