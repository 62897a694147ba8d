"""The inspection station: references, verdicts and the history, on the
station's own code (the same as ``pelm reference``, ``pelm inspect`` and
``pelm history``)."""

from __future__ import annotations

import datetime
import os
from typing import NamedTuple

import numpy as np

from . import _pelm


def _path(path: str | os.PathLike[str]) -> str:
    return os.fsdecode(os.fspath(path))


class Limits(NamedTuple):
    """What an inspection allows, fixed when a reference is made; the
    options of ``pelm reference create`` of the same names."""

    tolerance: float = 5.0  # the contact area's band, in percent of the reference's area
    spreads: float = 3.0  # an element lies outside beyond this many spreads of its mean
    max_outside: int = 4  # elements allowed outside before the part fails
    spread_floor: float = 2.0  # no element's spread is taken as less (raw units)
    angle_limit: float = 3.0  # degrees either side of the reference's mean angle
    offset_limit: float = 0.15  # inches either side of the reference's mean offset


class MeanSpread(NamedTuple):
    """A figure's mean over the good parts and its spread (the sample
    standard deviation, 0 for one part)."""

    mean: float
    spread: float


class Reference:
    """What the good parts look like and what an inspection allows.

    Made from frames of good parts (``Reference.build``), read from the
    JSON file ``pelm reference export`` writes (``Reference.load``), or
    taken from a history (``Reference.stored(db, "bracket@3")``). A
    reference never changes: other limits or more parts make a new one.

    Attributes:
        name, version: "bracket" and 3; version 0 for one not stored.
        key: "bracket@3" (the name alone for version 0).
        created: numpy.datetime64 in milliseconds, UTC; utc_offset: the
            minutes local time was ahead of UTC then.
        software_version: of the pelm that made it.
        part_count: the good parts it was made from.
        limits: Limits.
        area, angle, offset: MeanSpread of the contact area (square
            inches), the edge angle (degrees), the centre offset (inches).
        element_means, element_spreads: float64 (16, 10), rows first.
    """

    __slots__ = ("_native", "_fields")

    def __init__(self, native: _pelm.Reference):
        self._native = native
        self._fields = native.fields()
        for column in ("element_means", "element_spreads"):
            self._fields[column].flags.writeable = False

    @classmethod
    def build(cls, name: str, frames, *, tolerance: float = 5.0, spreads: float = 3.0, max_outside: int = 4,
              spread_floor: float = 2.0, angle_limit: float = 3.0, offset_limit: float = 0.15) -> Reference:
        """The reference of these good parts, as ``pelm reference create
        NAME FILE...`` makes it: frames (N, 16, 10) of raw values (whole
        numbers 0..255), at least two, each showing contact. Not stored:
        its version is 0. Raises ValueError for a name, a limit or parts
        that cannot make one, in the program's words."""
        limits = Limits(float(tolerance), float(spreads), int(max_outside), float(spread_floor), float(angle_limit),
                        float(offset_limit))
        return cls(_pelm.reference_build(str(name), np.asarray(frames), tuple(limits)))

    @classmethod
    def load(cls, path: str | os.PathLike[str]) -> Reference:
        """Reads a reference file that ``pelm reference export`` (or
        ``save``) wrote. Raises FileError: code 5 for a file that is no
        reference, with what is wrong with it."""
        return cls(_pelm.reference_load(_path(path)))

    @classmethod
    def stored(cls, db: str | os.PathLike[str], key: str) -> Reference:
        """The reference "NAME" (its newest version) or "NAME@VERSION" in
        the history ``db``. Raises FileError 53 when the history has none."""
        with History(db) as history:
            return history.reference(key)

    @classmethod
    def from_json(cls, text: str) -> Reference:
        """The reference a JSON document of ``to_json`` holds. Raises
        ValueError naming the field that is wrong."""
        return cls(_pelm.reference_from_json(text))

    def save(self, path: str | os.PathLike[str]) -> None:
        """Writes the reference as ``pelm reference export`` does, for
        ``pelm reference import`` (which stores it as its name's next
        version); the file is replaced only once whole. A reference not
        stored yet is written as version 1."""
        _pelm.reference_save(self._native, _path(path))

    def to_json(self) -> str:
        return self._native.json()

    @property
    def name(self) -> str:
        return self._fields["name"]

    @property
    def version(self) -> int:
        return self._fields["version"]

    @property
    def key(self) -> str:
        return f"{self.name}@{self.version}" if self.version > 0 else self.name

    @property
    def created(self) -> np.datetime64:
        return np.datetime64(self._fields["created_ms"], "ms")

    @property
    def utc_offset(self) -> int:
        return self._fields["utc_offset"]

    @property
    def software_version(self) -> str:
        return self._fields["software_version"]

    @property
    def part_count(self) -> int:
        return self._fields["part_count"]

    @property
    def limits(self) -> Limits:
        """As the reference keeps them, in single precision; each shown as
        the shortest decimal that is that single (0.15, not
        0.15000000596...), so they equal the numbers they were given as."""
        tolerance, spreads, max_outside, floor, angle, offset = self._fields["limits"]
        single = lambda value: float(str(np.float32(value)))  # noqa: E731
        return Limits(single(tolerance), single(spreads), max_outside, single(floor), single(angle), single(offset))

    @property
    def area(self) -> MeanSpread:
        return MeanSpread(*self._fields["area"])

    @property
    def angle(self) -> MeanSpread:
        return MeanSpread(*self._fields["angle"])

    @property
    def offset(self) -> MeanSpread:
        return MeanSpread(*self._fields["offset"])

    @property
    def element_means(self) -> np.ndarray:
        return self._fields["element_means"]

    @property
    def element_spreads(self) -> np.ndarray:
        return self._fields["element_spreads"]

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Reference) and self._native == other._native

    __hash__ = None

    def __repr__(self) -> str:
        return f"Reference({self.key!r}, {self.part_count} parts, area {self.area.mean:.3f} sq in)"


class Decision(NamedTuple):
    """A part judged against a reference, as ``pelm inspect`` decides it
    (nothing is stored)."""

    verdict: str  # "pass" or "fail"
    reasons: list[str]  # every reason it failed, in the program's words; none when it passed
    contact_area: np.float32  # square inches
    angle: np.float32  # degrees
    offset: np.float32  # inches
    outside: np.ndarray  # bool (16, 10): the elements outside their spread
    outside_elements: int

    @property
    def passed(self) -> bool:
        return self.verdict == "pass"


def inspect(reference: Reference, frame) -> Decision:
    """Decides a part against a reference on the code ``pelm inspect`` runs:
    the verdict, every reason it failed, its figures and the elements that
    lie outside their spread. ``frame`` is (16, 10) of raw values (whole
    numbers 0..255, as a frame file holds them too)."""
    verdict, reasons, area, angle, offset, outside, count = _pelm.inspect(reference._native, np.asarray(frame))
    return Decision(verdict, reasons, np.float32(area), np.float32(angle), np.float32(offset), outside, count)


class Inspections:
    """Inspections from a history, a numpy array per column, oldest first.

    Attributes (N entries each):
        id: int64, the history's number of each.
        time: datetime64[ms], UTC; utc_offset: int16 minutes local time was
            ahead of UTC then.
        verdict: str, "pass" or "fail".
        contact_area, angle, offset: float32, square inches, degrees, inches.
        outside_elements: int32.
        frames: uint8 (N, 16, 10), the raw frames.
        force_n, peak_kpa: float32, newtons and kPa under the station's
            calibration; NaN where it had none.
        centre_of_force: float32 (N, 2), row and column in elements from 1;
            NaN where there was no calibration or no force.
        calibration: str, the calibration's id; empty where there was none.
        part_id, reference ("name@version"), station, uid,
        software_version: str.
        reasons: a list of the reasons of each, in the program's words.

    ``len(inspections)`` is N.
    """

    COLUMNS = ("id", "time", "utc_offset", "verdict", "contact_area", "angle", "offset", "outside_elements",
               "frames", "force_n", "peak_kpa", "centre_of_force", "calibration", "part_id", "reference", "station",
               "uid", "software_version", "reasons")
    _TEXTS = ("verdict", "calibration", "part_id", "reference", "station", "uid", "software_version")

    def __init__(self, columns: dict):
        for name in self._TEXTS:
            columns[name] = np.array(columns[name], dtype=str)
        for name in self.COLUMNS:
            setattr(self, name, columns[name])

    def __len__(self) -> int:
        return len(self.id)

    def __repr__(self) -> str:
        fails = int(np.count_nonzero(self.verdict == "fail"))
        return f"Inspections({len(self)}, {fails} failed)"


_EPOCH = datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)


def _moment(value, what: str) -> int | None:
    """A moment in milliseconds since 1970 UTC: a text as ``pelm history``
    reads it (in this computer's offset unless it names one), a datetime
    (naive: local time), a date (its local midnight) or a numpy.datetime64
    (UTC)."""
    if value is None:
        return None
    if isinstance(value, str):
        ms = _pelm.parse_moment(value)
        if ms is None:
            raise ValueError(f"{what} needs a date or a time, as 2026-12-22 or 2026-12-22T14:03, not {value!r}")
        return ms
    if isinstance(value, datetime.date) and not isinstance(value, datetime.datetime):
        value = datetime.datetime.combine(value, datetime.time())
    if isinstance(value, datetime.datetime):
        aware = value if value.tzinfo is not None else value.astimezone()
        return (aware - _EPOCH) // datetime.timedelta(milliseconds=1)
    return int(np.datetime64(value, "ms").astype(np.int64))


class History:
    """The history a station keeps (``pelm inspect`` stores each part in it,
    ``pelm history`` lists it), opened for reading; ``pelm.db`` in the
    working folder unless named. A context manager.

    Raises FileError for a file that is not there (none is made) or no
    history of this pelm.
    """

    def __init__(self, db: str | os.PathLike[str] = "pelm.db"):
        self._native = _pelm.History(_path(db))

    def inspections(self, since=None, until=None, reference: str | None = None,
                    verdict: str | None = None) -> Inspections:
        """The inspections the filters take, as ``pelm history --since
        --until --reference --verdict`` takes them: from ``since`` on and
        before ``until`` (texts as the command reads them, such as
        "2026-12-22" or "2026-12-22T14:03", or datetimes), of a reference's
        name (any version), "pass" or "fail". They are handed over from the
        history one at a time into the arrays, never held otherwise."""
        if reference is not None and not _pelm.is_reference_name(reference):
            raise ValueError(f"{reference!r} is no reference name")
        if verdict is not None and verdict not in ("pass", "fail"):
            raise ValueError("verdict is pass or fail")
        columns = self._native.inspections(_moment(since, "since"), _moment(until, "until"), reference, verdict)
        return Inspections(columns)

    def reference(self, key: str) -> Reference:
        """The reference "NAME" (newest) or "NAME@VERSION". Raises FileError
        53 when there is none, ValueError for a key that is none."""
        return Reference(self._native.reference(key))

    def references(self) -> list[Reference]:
        """Every version of every reference, by name, then version."""
        return [Reference(native) for native in self._native.references()]

    def close(self) -> None:
        self._native.close()

    @property
    def closed(self) -> bool:
        return not self._native.is_open

    def __enter__(self) -> History:
        return self

    def __exit__(self, *exc) -> None:
        self.close()
