"""Frames from the sensor through the module, against the program's own
commands and a pad played by the test."""

from __future__ import annotations

import json
import threading

import numpy as np
import pytest

import pelm
from conftest import run_pelm


def scanned_json(cwd, *source: str) -> np.ndarray:
    done = run_pelm("scan", *source, "--json", cwd=cwd)
    return np.array(json.loads(done.stdout)["frame"], dtype=np.uint8)


# The program's --simulate serves seed 1; pelm-sensor takes any seed.
@pytest.mark.parametrize("seed", [1, 7, 4294967295])
def test_a_simulated_frame_is_the_one_pelm_scan_takes_with_the_same_seed(seed, tmp_path, simulated_sensor):
    if seed == 1:
        expected = scanned_json(tmp_path, "--simulate")
    else:
        expected = scanned_json(tmp_path, "--port", simulated_sensor("--seed", str(seed)).device)
    with pelm.Sensor(simulate=True, seed=seed) as sensor:
        frame = sensor.frame()
    assert frame.values.dtype == np.uint8 and frame.values.shape == (16, 10)
    np.testing.assert_array_equal(frame.values, expected)
    np.testing.assert_array_equal(np.asarray(frame), expected)


def test_frames_follow_one_another_as_pelm_record_records_them(tmp_path, simulated_sensor):
    device = simulated_sensor("--seed", "3").device
    run_pelm("record", "--port", device, "-n", "4", "-o", "rec.csv", cwd=tmp_path)
    recorded = pelm.read_recording(tmp_path / "rec.csv").frames
    with pelm.Sensor(simulate=True, seed=3) as sensor:
        taken = [frame.values for frame in sensor.frames(4)]
    np.testing.assert_array_equal(np.stack(taken), recorded)
    assert len(set(map(bytes, taken))) == 4  # the parts move from frame to frame


def test_a_frame_from_the_pad_while_other_threads_run(pad):
    """The pad is answered by another Python thread while frame() waits:
    that only works while the wait has let go of the GIL."""
    reply = bytes(range(160))
    before_open = pad.settings()

    def answer():
        pad.read_request()
        pad.answer(reply)

    answering = threading.Thread(target=answer)
    with pelm.Sensor(port=pad.device, timeout=30) as sensor:
        assert pad.settings() != before_open  # 9600 8N2 raw
        answering.start()
        start = np.datetime64("now", "ms")
        frame = sensor.frame()
        answering.join()
    # Row 1 first, column 1 first within a row.
    np.testing.assert_array_equal(frame.values, np.arange(160, dtype=np.uint8).reshape(16, 10))
    assert start <= frame.time <= np.datetime64("now", "ms") + np.timedelta64(1, "s")
    assert pad.settings() == before_open  # put back as found
    assert sensor.closed


def test_the_port_is_held_for_one_sensor_alone(pad):
    with pelm.Sensor(port=pad.device) as first:
        with pytest.raises(pelm.DeviceError) as refused:
            pelm.Sensor(port=pad.device)
        assert refused.value.code == 68 and refused.value.step == 1230
        assert pad.device in str(refused.value)
    # Free again once closed.
    pelm.Sensor(port=pad.device).close()
    assert first.closed


def test_failures_raise_device_errors_with_code_and_step(pad, tmp_path):
    with pytest.raises(pelm.DeviceError) as missing:
        pelm.Sensor(port=str(tmp_path / "ttyUSB9"))
    assert (missing.value.code, missing.value.step) == (68, 1230)
    assert str(missing.value).endswith("(error 68)") and "ttyUSB9" in missing.value.words

    with pelm.Sensor(port=pad.device, timeout=0.2) as sensor:
        with pytest.raises(pelm.DeviceError) as silent:
            sensor.frame()  # the pad never answers
        assert (silent.value.code, silent.value.step) == (24, 1270)
        assert "nothing came for 0.2 s" in str(silent.value)
        # A reply cut short is dropped: the next frame is a whole new one.
        pad.read_request()
        pad.answer(bytes(80))

        def answer_next():
            pad.read_request()
            pad.answer(bytes([9]) * 160)

        answering = threading.Thread(target=answer_next)
        answering.start()
        np.testing.assert_array_equal(sensor.frame().values, np.full((16, 10), 9, np.uint8))
        answering.join()


def test_a_sensor_refuses_what_it_cannot_be_asked():
    cases = [
        (dict(port="/dev/ttyS0", simulate=True), "port or simulate"),
        (dict(simulate=True, timeout=-1), "timeout"),
        (dict(simulate=True, timeout=float("nan")), "timeout"),
        (dict(simulate=True, seed=2**32), "seed"),
    ]
    for arguments, words in cases:
        with pytest.raises(ValueError, match=words):
            pelm.Sensor(**arguments)
    sensor = pelm.Sensor(simulate=True)
    sensor.close()
    sensor.close()  # twice does nothing more
    with pytest.raises(ValueError, match="closed"):
        sensor.frame()
