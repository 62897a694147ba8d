"""A pad's calibration: counts to pressure in kPa and the force figures,
on the code ``pelm scan --calibration`` and ``pelm live`` run."""

from __future__ import annotations

import os
from typing import NamedTuple

import numpy as np

from . import _pelm


class ForceFigures(NamedTuple):
    """The force figures of a pressure frame, as ``pelm scan --calibration
    F --json`` gives them. Dead elements count for nothing.

    For one frame: numbers, and pairs or None. For a stack of N frames:
    arrays of N (pairs as (N, 2)); where a frame has no pressure its
    peak_element is (0, 0), and without force its centres are NaN.
    """

    total_force_n: np.float32
    peak_kpa: np.float32
    peak_element: tuple[int, int] | None  # (row, col) of the first element in row order that holds the peak
    centre_of_force_element: tuple[float, float] | None  # (row, col) from 1, with the fractions between
    centre_of_force_in: tuple[float, float] | None  # (down, across) from the centre of row 1, column 1
    centre_of_force_mm: tuple[float, float] | None
    contact_elements: int  # elements above 0 kPa
    contact_area_mm2: np.float32
    contact_area_sq_in: np.float32


def _one(columns: dict) -> ForceFigures:
    pair = lambda values, kind: None if np.isnan(values).any() else tuple(kind(v) for v in values)  # noqa: E731
    peak = tuple(int(v) for v in columns["peak_element"])
    return ForceFigures(
        columns["total_force_n"][()], columns["peak_kpa"][()], None if peak == (0, 0) else peak,
        pair(columns["centre_of_force_element"], np.float32), pair(columns["centre_of_force_in"], np.float32),
        pair(columns["centre_of_force_mm"], np.float32), int(columns["contact_elements"]),
        columns["contact_area_mm2"][()], columns["contact_area_sq_in"][()])


class Calibration:
    """A calibration file of ``pelm calibrate``, as the program reads it (its
    id checked against its content).

    ``Calibration(path)``; raises FileError for a file that cannot be read
    or is no calibration.

    Attributes:
        id: 16 hex digits naming exactly this content, as recordings made
            under it name it.
        pad_name, date (as a recording's time stamps), software_version.
        levels: [(kpa, frames), ...], rising.
        threshold_counts: counts at or below it read 0 kPa.
        scale: from a known weight; 1 without.
        weight: (newtons, measured_n, frames) of the weight it was checked
            by, or None.
        dead: bool (16, 10), the elements that read no pressure at all.
    """

    __slots__ = ("_native", "_fields")

    def __init__(self, path: str | os.PathLike[str]):
        self._native = _pelm.Calibration(os.fsdecode(os.fspath(path)))
        self._fields = self._native.fields()
        self._fields["dead"].flags.writeable = False

    def __getattr__(self, name: str):
        try:
            return self._fields[name]
        except KeyError:
            raise AttributeError(name) from None

    def pressure(self, frames) -> np.ndarray:
        """The pressure in kPa of a frame (16, 10) or a stack (N, 16, 10) of
        raw values, float32 of the same shape; NaN for a dead element."""
        return self._native.pressure(np.asarray(frames))

    def force(self, frames) -> ForceFigures:
        """The force figures of a frame (16, 10), or of each of a stack
        (N, 16, 10), of raw values under this calibration."""
        frames = np.asarray(frames)
        columns = self._native.force(frames)
        return _one(columns) if frames.ndim == 2 else ForceFigures(*(columns[f] for f in ForceFigures._fields))

    def __repr__(self) -> str:
        return f"Calibration({self.id!r}, pad {self.pad_name!r}, {len(self.levels)} levels)"
