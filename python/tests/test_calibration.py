"""A pad's calibration through the module, against the program's own pelm
calibrate, pelm scan --calibration and pelm record --calibration."""

from __future__ import annotations

import json

import numpy as np
import pytest

import pelm
from conftest import DEAD, run_pelm


def pair(values):
    return None if values is None else tuple(np.float32(v) for v in values)


def test_pressure_and_force_are_those_of_pelm_scan(calibration_file, simulated_sensor):
    folder = calibration_file.parent
    calibration = pelm.Calibration(calibration_file)
    assert (calibration.pad_name, calibration.levels) == ("left", [(20.0, 10), (50.0, 10)])
    assert np.argwhere(calibration.dead).tolist() == [list(DEAD)]
    # Parts of a line with empty scans between them: pressure, and none.
    line = simulated_sensor("--line", "--defects", "0.5", "--gap", "1", "--fast", "--seed", "5")
    scans = [json.loads(run_pelm("scan", "--port", line.device, "--json", "--calibration", "cal.json",
                                 cwd=folder).stdout) for _ in range(6)]
    assert {scan["peak_element"] is None for scan in scans} == {True, False}
    for scan in scans:
        assert scan["calibration"] == calibration.id
        frame = np.array(scan["frame"], np.uint8)
        kpa = np.array([np.nan if v is None else v for v in scan["pressure_kpa"]], np.float32).reshape(16, 10)
        np.testing.assert_array_equal(calibration.pressure(frame), kpa)
        force = calibration.force(frame)
        assert force.total_force_n == np.float32(scan["total_force_n"])
        assert force.peak_kpa == np.float32(scan["peak_kpa"])
        assert force.peak_element == (None if scan["peak_element"] is None else tuple(scan["peak_element"]))
        assert force.centre_of_force_element == pair(scan["centre_of_force_element"])
        assert force.centre_of_force_in == pair(scan["centre_of_force_in"])
        assert force.centre_of_force_mm == pair(scan["centre_of_force_mm"])
        assert force.contact_area_mm2 == np.float32(scan["contact_area_mm2"])
        assert force.contact_area_sq_in == np.float32(scan["contact_area_sq_in"])


def test_a_recording_under_the_calibration_names_it_and_reads_as_a_stack(calibration_file):
    folder = calibration_file.parent
    calibration = pelm.Calibration(calibration_file)
    run_pelm("record", "--simulate", "--calibration", "cal.json", "-n", "3", "-o", "rec.csv", cwd=folder)
    recording = pelm.read_recording(folder / "rec.csv")
    assert recording.calibration == calibration.id
    assert pelm.read_recording(calibration_file.parent / "low.csv").calibration is None
    stack = calibration.pressure(recording.frames)
    assert stack.shape == (3, 16, 10) and stack.dtype == np.float32
    forces = calibration.force(recording.frames)
    for k, frame in enumerate(recording.frames):
        np.testing.assert_array_equal(stack[k], calibration.pressure(frame))
        one = calibration.force(frame)
        assert forces.total_force_n[k] == one.total_force_n and tuple(forces.peak_element[k]) == one.peak_element
        assert tuple(forces.centre_of_force_mm[k]) == one.centre_of_force_mm


def test_a_file_that_is_no_calibration_is_refused(calibration_file, tmp_path):
    changed = calibration_file.read_text().replace('"pad": "left"', '"pad": "right"')
    (tmp_path / "changed.json").write_text(changed)  # its id no longer names its content
    for path, code in ((tmp_path / "missing.json", 53), (tmp_path / "changed.json", 5)):
        with pytest.raises(pelm.FileError) as raised:
            pelm.Calibration(path)
        assert raised.value.code == code and path.name in str(raised.value)
    with pytest.raises(ValueError, match="16 rows by 10 columns"):
        pelm.Calibration(calibration_file).pressure(np.zeros((10, 16), np.uint8))
