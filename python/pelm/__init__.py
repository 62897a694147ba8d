"""pelm: the PELM tactile sensor for Python.

The pad has 16 rows of 10 force-sensing elements, 0.071 inch apart. A frame
is a numpy array of shape (16, 10), rows first: ``frame[r - 1, c - 1]`` is
row r, column c as the program numbers them, row 1 being the first the
sensor sends. The sensor's raw values are uint8 (0..255).

Taking frames (the simulated sensor here; ``port="/dev/ttyUSB0"`` for a real
one)::

    import pelm
    with pelm.Sensor(simulate=True) as sensor:
        frame = sensor.frame()                # pelm.Frame
        frame.values.shape                    # (16, 10), uint8
        for frame in sensor.frames(50):       # at the line's pace
            print(frame.time, frame.values.sum())

Recordings (the CSV files of ``pelm record``) and frame files (PELM.DAT)::

    times, frames = pelm.read_recording("pelm-20261222-140307.csv")
    pelm.write_recording("copy.csv", times, frames)
    good = pelm.read_frame_file("PELM.DAT")

The program's figures, computed by its own code in single precision
(numpy.float32), so they print as the program prints them::

    pelm.contact_area(frame)                 # square inches
    pelm.compare(good, new, tolerance=5)     # the menu's verdict, 5 %
    pelm.edge(frame)                         # angle (degrees), offset (inches)

A calibration of ``pelm calibrate``: pressure in kPa and the force figures,
as ``pelm scan --calibration`` computes them::

    calibration = pelm.Calibration("left-pad.json")
    kpa = calibration.pressure(frames)          # float32, NaN where dead
    calibration.force(frame).total_force_n      # newtons; peak, centre ...

The inspection station (as ``pelm reference``, ``pelm inspect`` and
``pelm history``)::

    reference = pelm.Reference.build("bracket", good_frames, tolerance=5)
    decision = pelm.inspect(reference, frame)   # verdict, reasons, figures
    reference = pelm.Reference.stored("pelm.db", "bracket@3")
    with pelm.History("pelm.db") as history:
        fails = history.inspections(since="2026-12-22", verdict="fail")
        fails.time, fails.contact_area, fails.frames

HDF5 (as ``pelm export``), with the pressure under a calibration where one
is given::

    pelm.export("pelm-20261222-140307.csv", "session.h5")
    pelm.export("pelm-20261222-140307.csv", "session.h5", calibration="left-pad.json")

Failures raise pelm.DeviceError or pelm.FileError (both pelm.Error), with
the program's error ``code``, ``step`` and plain ``words``.
"""

from __future__ import annotations

import os
from typing import Iterator, NamedTuple

import numpy as np

from . import _pelm
from ._calibration import Calibration, ForceFigures
from ._errors import DeviceError, Error, FileError, RecordingError
from ._station import Decision, History, Inspections, Limits, MeanSpread, Reference, inspect

__all__ = [
    "ELEMENT_AREA_SQUARE_INCHES",
    "ELEMENT_PITCH_INCHES",
    "COLUMNS",
    "Calibration",
    "Comparison",
    "Decision",
    "DeviceError",
    "Edge",
    "Error",
    "FileError",
    "ForceFigures",
    "Frame",
    "History",
    "Inspections",
    "Limits",
    "MeanSpread",
    "Recording",
    "RecordingError",
    "Reference",
    "ROWS",
    "Sensor",
    "compare",
    "contact_area",
    "edge",
    "export",
    "inspect",
    "read_frame_file",
    "read_recording",
    "write_frame_file",
    "write_recording",
]

__version__: str = _pelm.VERSION

ROWS = 16
COLUMNS = 10
ELEMENT_PITCH_INCHES: float = _pelm.ELEMENT_PITCH_INCHES
ELEMENT_AREA_SQUARE_INCHES: float = _pelm.ELEMENT_AREA_SQUARE_INCHES

def _path(path: str | os.PathLike[str]) -> str:
    return os.fsdecode(os.fspath(path))


class Frame:
    """One frame from the sensor.

    Attributes:
        values: uint8 array (16, 10), rows first, the raw values.
        time: numpy.datetime64 in milliseconds, UTC: when the frame was
            complete.
        utc_offset: minutes local time was ahead of UTC then, as a
            recording stamps it.

    ``numpy.asarray(frame)`` is ``frame.values``.
    """

    __slots__ = ("values", "time", "utc_offset")

    def __init__(self, values: np.ndarray, time: np.datetime64, utc_offset: int = 0):
        self.values = values
        self.time = time
        self.utc_offset = utc_offset

    def __array__(self, dtype=None):
        return self.values if dtype is None else self.values.astype(dtype)

    def __repr__(self) -> str:
        return f"Frame(time={self.time}, total={int(self.values.sum())})"


class Sensor:
    """The sensor on a serial port, or the program's simulated sensor.

    ``Sensor(port=None, simulate=False, timeout=5.0, seed=1)``

    - port: the serial device, "/dev/ttyS0" when None (a USB adapter is
      usually "/dev/ttyUSB0").
    - simulate: start the simulated sensor in a child process instead (the
      same as the program's --simulate); ``seed`` chooses its parts.
    - timeout: a reply that stops this many seconds fails with DeviceError
      code 24; 0 waits for ever.

    The port is opened at once and held as the program holds it: set to
    9600 baud, 8 data bits, 2 stop bits, no parity, raw, and locked for this
    process alone; closing it (``close()``, or leaving the ``with`` block)
    puts its settings back as they were found.

    Waiting for the sensor lets other Python threads run, and Ctrl-C ends a
    wait at once with KeyboardInterrupt. One thread at a time may take
    frames from a sensor.
    """

    def __init__(self, port: str | None = None, simulate: bool = False, timeout: float = 5.0, seed: int = 1):
        if simulate and port is not None:
            raise ValueError("give a port or simulate, not both")
        if not 0 <= int(seed) < 2**32:
            raise ValueError("seed is a whole number 0 to 4294967295")
        self._native = _pelm.Sensor(port, bool(simulate), float(timeout), int(seed))

    @property
    def device(self) -> str:
        """The serial device the sensor is read on."""
        return self._native.device

    @property
    def closed(self) -> bool:
        return not self._native.is_open

    def frame(self) -> Frame:
        """Asks the sensor for one frame and returns it once it is in."""
        return self._taken(self._native.frame(False))

    def frames(self, n: int | None = None) -> Iterator[Frame]:
        """Frames one after the other at the line's pace: n of them, or
        without end when n is None. The next frame is asked for as soon as
        one is in, so the time spent on each in the loop costs the line
        nothing, as long as it is less than a frame's time (about 183 ms)."""
        if n is not None and n < 0:
            raise ValueError("n is a number of frames, 0 or more")
        taken = 0
        try:
            while n is None or taken < n:
                taken += 1
                yield self._taken(self._native.frame(n is None or taken < n))
        finally:
            self._native.stop()

    def close(self) -> None:
        """Closes the port (settings put back) and ends a simulated sensor."""
        self._native.close()

    def __enter__(self) -> Sensor:
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "closed" if self.closed else "open"
        return f"Sensor({self.device!r}, {state})"

    @staticmethod
    def _taken(taken) -> Frame:
        values, ms, offset = taken
        return Frame(values, np.datetime64(ms, "ms"), offset)


class Recording(tuple):
    """What read_recording returns: the pair (times, frames), with the
    offsets of local time from UTC beside them.

    ``times, frames = pelm.read_recording(path)`` unpacks it.

    Attributes:
        times: datetime64[ms] (N,), UTC, when each frame was complete.
        frames: uint8 (N, 16, 10).
        utc_offsets: int16 (N,), minutes local time was ahead of UTC.
        calibration: the id of the calibration a recording made under one
            names (``pelm record --calibration``), else None; the frames
            stay raw, for ``pelm.Calibration(path).pressure(frames)``.
    """

    def __new__(cls, times: np.ndarray, frames: np.ndarray, utc_offsets: np.ndarray, calibration: str | None = None):
        self = super().__new__(cls, (times, frames))
        self.utc_offsets = utc_offsets
        self.calibration = calibration
        return self

    @property
    def times(self) -> np.ndarray:
        return self[0]

    @property
    def frames(self) -> np.ndarray:
        return self[1]


def read_recording(path: str | os.PathLike[str]) -> Recording:
    """Reads a recording of ``pelm record``: ``(times, frames)``.

    times is datetime64[ms] (N,) in UTC, frames uint8 (N, 16, 10); the
    result's ``utc_offsets`` holds each frame's offset in minutes. The file
    is read a line at a time and never held whole; a last line cut short
    (a recording ended by a power cut) is left out. Raises FileError, or
    RecordingError (a FileError) for a line that is no frame.
    """
    times, frames, offsets, calibration = _pelm.read_recording(_path(path))
    return Recording(times, frames, offsets, calibration)


def _raw_frames(frames) -> np.ndarray:
    frames = np.asarray(frames)
    if frames.size and not np.issubdtype(frames.dtype, np.integer):
        raise TypeError(f"a recording's values are whole numbers 0..255, not {frames.dtype}")
    if frames.size and (frames.min() < 0 or frames.max() > 255):
        raise ValueError("a recording's values are whole numbers 0..255")
    return np.ascontiguousarray(frames, dtype=np.uint8)


def _milliseconds(times) -> np.ndarray:
    return np.ascontiguousarray(np.asarray(times, dtype="datetime64[ms]").view(np.int64))


def _offsets(utc_offsets, n: int) -> np.ndarray:
    offsets = np.broadcast_to(np.asarray(utc_offsets), (n,))
    if offsets.size and not np.issubdtype(offsets.dtype, np.integer):
        raise TypeError("a UTC offset is a whole number of minutes")
    if offsets.size and (offsets.min() < -1439 or offsets.max() > 1439):
        raise ValueError("a UTC offset is at most 23:59 (1439 minutes) either way")
    return np.ascontiguousarray(offsets, dtype=np.int16)


def write_recording(path: str | os.PathLike[str], times, frames, utc_offsets=None) -> None:
    """Writes a recording as ``pelm record`` writes it, replacing the file.

    times: anything numpy reads as datetime64[ms] (UTC); frames: (N, 16, 10)
    whole numbers 0..255; utc_offsets: minutes per frame (or one for all),
    or None for this computer's time zone at each time. Raises FileError.
    """
    frames = _raw_frames(frames)
    times = _milliseconds(times)
    offsets = None if utc_offsets is None else _offsets(utc_offsets, len(times))
    _pelm.write_recording(_path(path), times, frames, offsets)


def read_frame_file(path: str | os.PathLike[str]) -> np.ndarray:
    """Reads a frame file (PELM.DAT: 160 lines, one value each) as float32
    (16, 10), as the program's commands read it. Raises FileError: code 62
    for fewer than 160 lines, 6 for a number out of range, 5 for a line that
    is not one number."""
    return _pelm.read_frame_file(_path(path))


def write_frame_file(path: str | os.PathLike[str], frame) -> None:
    """Writes a frame (16, 10) of numbers as a frame file, in the program's
    number form, replacing the file only once it is complete."""
    _pelm.write_frame_file(_path(path), np.asarray(frame, dtype=np.float32))


def contact_area(frame):
    """The contact area in square inches: the elements above 0, each
    0.071 x 0.071 inch, summed as the program sums it. For a stack of
    frames (N, 16, 10), an array of N areas."""
    area = _pelm.contact_area(np.asarray(frame, dtype=np.float32))
    return area if isinstance(area, np.ndarray) else np.float32(area)


class Comparison(NamedTuple):
    """The comparison of a new part with a good one."""

    good_area: float  # square inches
    new_area: float
    tolerance: float  # a fraction: 0.05 for 5 %
    within: bool


def compare(good, new, tolerance: float) -> Comparison:
    """Compares the contact area of ``new`` with that of ``good`` as the
    menu does; ``tolerance`` in percent (5 for 5 %), as the menu asks for
    it. ``within`` is True when the new area lies strictly inside the band."""
    good_area, new_area, fraction, within = _pelm.compare(
        np.asarray(good, dtype=np.float32), np.asarray(new, dtype=np.float32), float(tolerance))
    return Comparison(np.float32(good_area), np.float32(new_area), np.float32(fraction), within)


class Edge(tuple):
    """``angle, offset = pelm.edge(frame)``: the angle of the part's edge in
    degrees and its offset from the centre row in inches (negative: above
    it); ``rows`` holds the last row above 4 in columns 1, 10, 5 and 6."""

    def __new__(cls, angle: float, offset: float, rows: tuple[float, float, float, float]):
        self = super().__new__(cls, (angle, offset))
        self.rows = rows
        return self

    @property
    def angle(self) -> float:
        return self[0]

    @property
    def offset(self) -> float:
        return self[1]


def edge(frame) -> Edge:
    """Measures the edge of the part in a frame as the menu does."""
    angle, offset, rows = _pelm.edge(np.asarray(frame, dtype=np.float32))
    return Edge(np.float32(angle), np.float32(offset), tuple(np.float32(row) for row in rows))


def export(recording, output: str | os.PathLike[str],
           calibration: Calibration | str | os.PathLike[str] | None = None) -> int:
    """Writes a recording as an HDF5 file, as ``pelm export`` does, and
    returns the number of frames.

    recording: the path of a recording, or the result of read_recording (or
    a pair ``(times, frames)``, stamped in this computer's time zone).
    calibration: a pelm.Calibration, or the path of a calibration file, to
    add the pressure under; None for the raw values alone (pelm.conf is not
    read here).

    The file holds ``frames`` (uint8, N x 16 x 10, chunked, deflate),
    ``time`` (int64 milliseconds since 1970 UTC; attribute
    ``utc_offset_minutes``, the first frame's offset) and, where the offset
    changes within the recording, ``utc_offset_minutes`` (int16, N). The
    file's attributes: ``pad_name``, ``element_pitch_inches``,
    ``software_version``.

    Under a calibration also ``pressure_kpa`` (float32, N x 16 x 10,
    chunked and compressed as frames, attribute ``units`` "kPa"): element
    for element what ``calibration.pressure(frames)`` gives, NaN for a dead
    element; the file's attribute ``calibration_id`` is the calibration's
    id, and ``pad_name`` its pad's name where it has one. A recording made
    under a calibration keeps the id it names in ``recorded_calibration_id``,
    whichever calibration is applied (or none); its values stay raw.

    Arrays are stored row-major: h5py reads frames as (N, 16, 10); MATLAB's
    h5read gives 10 x 16 x N, so frame k there is ``f(:, :, k)'``. The file
    is built whole, then put in place: a calibration that cannot be read
    (FileError) leaves nothing written.
    """
    if not _pelm.HAVE_HDF5:
        raise NotImplementedError("this pelm was built without HDF5 (libhdf5)")
    native = _native_calibration(calibration)
    if isinstance(recording, (str, os.PathLike)):
        return _pelm.export_file(_path(recording), _path(output), native)
    times, frames = recording[0], recording[1]
    frames = _raw_frames(frames)
    times = _milliseconds(times)
    offsets = getattr(recording, "utc_offsets", None)
    if offsets is None:
        offsets = _local_offsets(times)
    return _pelm.export_arrays(times, frames, _offsets(offsets, len(times)), _path(output), native)


def _native_calibration(calibration):
    if calibration is None:
        return None
    if isinstance(calibration, Calibration):
        return calibration._native
    if isinstance(calibration, (str, os.PathLike)):
        return Calibration(calibration)._native
    raise TypeError("a calibration is a pelm.Calibration or a calibration file's path, "
                    f"not {type(calibration).__name__}")


def _local_offsets(times_ms: np.ndarray) -> np.ndarray:
    import datetime

    def offset(ms: int) -> int:
        moment = datetime.datetime.fromtimestamp(ms / 1000, datetime.timezone.utc).astimezone()
        return int(moment.utcoffset().total_seconds() // 60)

    return np.array([offset(int(ms)) for ms in times_ms], dtype=np.int16)
