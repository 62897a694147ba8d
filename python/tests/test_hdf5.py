"""HDF5 files of recordings, read back with h5py."""

from __future__ import annotations

import numpy as np
import pytest

import pelm
from conftest import DEAD, run_pelm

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
        assert "pressure_kpa" not in h5 and "calibration_id" not in h5.attrs  # no calibration given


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


def test_pressure_under_a_calibration_is_the_calibrations_own(calibration_file, tmp_path):
    calibration = pelm.Calibration(calibration_file)
    times = np.datetime64("2026-12-22T14:00", "ms") + np.arange(1030) * np.timedelta64(183, "ms")
    frames = (np.arange(1030 * 160).reshape(1030, 16, 10) * 13) % 256  # every count, past a chunk's end
    pelm.write_recording(tmp_path / "rec.csv", times, frames, utc_offsets=60)
    expected = calibration.pressure(frames)
    assert np.isnan(expected[:, DEAD[0], DEAD[1]]).all()
    run_pelm("export", "rec.csv", "--calibration", str(calibration_file), "-o", "by_pelm.h5", cwd=tmp_path)
    exports = {
        "by_pelm.h5": None,
        "by_path.h5": (tmp_path / "rec.csv", calibration_file),
        "by_calibration.h5": (tmp_path / "rec.csv", calibration),
        "by_arrays.h5": (pelm.read_recording(tmp_path / "rec.csv"), calibration),
    }
    for name, (recording, given) in ((n, a) for n, a in exports.items() if a is not None):
        assert pelm.export(recording, tmp_path / name, calibration=given) == 1030
    for name in exports:
        with h5py.File(tmp_path / name, "r") as h5:
            kpa = h5["pressure_kpa"]
            assert kpa.dtype == np.float32 and kpa.shape == (1030, 16, 10), name
            assert kpa.compression == "gzip" and kpa.chunks == (1024, 16, 10)
            np.testing.assert_array_equal(kpa[()], expected)  # to the bit; NaN where dead
            np.testing.assert_array_equal(h5["frames"][()], frames)
            assert kpa.attrs["units"] == "kPa"
            assert h5.attrs["calibration_id"] == calibration.id
            assert h5.attrs["pad_name"] == "left"


def test_a_recording_made_under_a_calibration_keeps_its_id(calibration_file, tmp_path):
    run_pelm("record", "--simulate", "-n", "2", "--calibration", str(calibration_file), "-o", "rec.csv", cwd=tmp_path)
    recording = pelm.read_recording(tmp_path / "rec.csv")
    assert pelm.export(tmp_path / "rec.csv", tmp_path / "rec.h5") == 2
    with h5py.File(tmp_path / "rec.h5", "r") as h5:
        assert h5.attrs["recorded_calibration_id"] == recording.calibration == pelm.Calibration(calibration_file).id
        assert "pressure_kpa" not in h5 and "calibration_id" not in h5.attrs
        np.testing.assert_array_equal(h5["frames"][()], recording.frames)  # raw, as recorded


def test_a_failed_export_leaves_the_output_as_it_was(tmp_path):
    (tmp_path / "bad.csv").write_text("time,a\n")
    (tmp_path / "out.h5").write_bytes(b"old")
    with pytest.raises(pelm.RecordingError):
        pelm.export(tmp_path / "bad.csv", tmp_path / "out.h5")
    with pytest.raises(pelm.FileError) as missing:
        pelm.export(tmp_path / "none.csv", tmp_path / "out.h5")
    assert missing.value.code == 53
    one_frame = np.zeros((1, 16, 10), np.uint8)
    pelm.write_recording(tmp_path / "rec.csv", [np.datetime64("2026-12-22T14:00", "ms")], one_frame, utc_offsets=60)
    (tmp_path / "bad.json").write_text('{"format": "pelm calibration 1"}\n')
    for output in ("out.h5", "new.h5"):
        with pytest.raises(pelm.FileError) as no_calibration:
            pelm.export(tmp_path / "rec.csv", tmp_path / output, calibration=tmp_path / "bad.json")
        assert no_calibration.value.code == 5 and "bad.json" in str(no_calibration.value)
    with pytest.raises(TypeError):
        pelm.export(tmp_path / "rec.csv", tmp_path / "out.h5", calibration=5)
    assert (tmp_path / "out.h5").read_bytes() == b"old"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["bad.csv", "bad.json", "out.h5", "rec.csv"]
    bad_run = run_pelm("export", "rec.csv", "--calibration", "bad.json", "-o", "new.h5", cwd=tmp_path, statuses=(3,))
    assert b"bad.json" in bad_run.stderr and b"(error 5)" in bad_run.stderr
    assert not (tmp_path / "new.h5").exists()
