"""What the tests of the pelm module share: the programs of the same build,
a simulated sensor of their own, a pad played by the test itself and a
calibration made by the program."""

from __future__ import annotations

import os
import subprocess
import termios
import tty
from pathlib import Path

import numpy as np
import pytest

import pelm

BUILD = Path(os.environ.get("PELM_BINARY_DIR", Path(__file__).resolve().parents[2] / "build")).resolve()


def program(name: str) -> str:
    path = BUILD / name
    if not path.exists():
        pytest.fail(f"{path} is not built")
    return str(path)


def run_pelm(*args: str, cwd: Path, statuses=(0,)) -> subprocess.CompletedProcess:
    """Runs the program's command and insists that it ended as it should."""
    done = subprocess.run([program("pelm"), *args], cwd=cwd, capture_output=True, timeout=60)
    assert done.returncode in statuses, done.stderr.decode()
    return done


class SimulatedSensor:
    """pelm-sensor serving on a pseudo-terminal of its own."""

    def __init__(self, *args: str):
        self.process = subprocess.Popen([program("pelm-sensor"), *args], stdout=subprocess.PIPE, text=True)
        self.device = self.process.stdout.readline().strip()  # it says its device once it serves
        assert self.device.startswith("/dev/"), self.device

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=30)
        self.process.stdout.close()


@pytest.fixture
def simulated_sensor():
    started = []

    def start(*args: str) -> SimulatedSensor:
        sensor = SimulatedSensor(*args)
        started.append(sensor)
        return sensor

    yield start
    for sensor in started:
        sensor.close()


class Pad:
    """The sensor's side of a pseudo-terminal, played by the test: it reads
    the program's requests and answers what the test says."""

    REQUEST = bytes([0x1B, 0x5B, 0x3F, 0x31, 0x3B, 0x31, 0x4C, 0x0D])

    def __init__(self):
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.device = os.ttyname(self.slave)

    def settings(self):
        return termios.tcgetattr(self.slave)

    def read_request(self) -> bytes:
        got = b""
        while len(got) < len(self.REQUEST):
            got += os.read(self.master, len(self.REQUEST) - len(got))
        return got

    def answer(self, values: bytes):
        os.write(self.master, values)

    def close(self):
        os.close(self.master)
        os.close(self.slave)


@pytest.fixture
def pad():
    played = Pad()
    yield played
    played.close()


DEAD = (3, 4)  # row 4, column 5: an element that never responds


@pytest.fixture(scope="module")
def calibration_file(tmp_path_factory):
    """A calibration made by pelm calibrate from two recordings of uniform
    pressure written here, one element dead in both."""
    folder = tmp_path_factory.mktemp("calibration")
    random = np.random.default_rng(4)
    times = np.datetime64("2026-12-22T13:00", "ms") + np.arange(10) * np.timedelta64(183, "ms")
    for name, counts in (("low.csv", 40), ("high.csv", 120)):
        frames = np.clip(counts + random.integers(-3, 4, (10, 16, 10)), 0, 255)
        frames[:, DEAD[0], DEAD[1]] = 0
        pelm.write_recording(folder / name, times, frames, utc_offsets=60)
    run_pelm("calibrate", "-o", "cal.json", "--level", "20=low.csv", "--level", "50=high.csv", "--pad", "left",
             cwd=folder)
    return folder / "cal.json"
