# Type stubs of the pelm package, for editors and type checkers.
import os
from typing import Iterator, NamedTuple, overload

import numpy as np
import numpy.typing as npt

from ._calibration import Calibration as Calibration
from ._calibration import ForceFigures as ForceFigures
from ._errors import DeviceError as DeviceError
from ._errors import Error as Error
from ._errors import FileError as FileError
from ._errors import RecordingError as RecordingError
from ._station import Decision as Decision
from ._station import History as History
from ._station import Inspections as Inspections
from ._station import Limits as Limits
from ._station import MeanSpread as MeanSpread
from ._station import Reference as Reference
from ._station import inspect as inspect

__version__: str
ROWS: int
COLUMNS: int
ELEMENT_PITCH_INCHES: float
ELEMENT_AREA_SQUARE_INCHES: float

_Path = str | os.PathLike[str]

class Frame:
    values: npt.NDArray[np.uint8]
    time: np.datetime64
    utc_offset: int
    def __init__(self, values: npt.NDArray[np.uint8], time: np.datetime64, utc_offset: int = ...) -> None: ...
    def __array__(self, dtype: npt.DTypeLike = ...) -> np.ndarray: ...

class Sensor:
    def __init__(self, port: str | None = ..., simulate: bool = ..., timeout: float = ..., seed: int = ...) -> None: ...
    @property
    def device(self) -> str: ...
    @property
    def closed(self) -> bool: ...
    def frame(self) -> Frame: ...
    def frames(self, n: int | None = ...) -> Iterator[Frame]: ...
    def close(self) -> None: ...
    def __enter__(self) -> Sensor: ...
    def __exit__(self, *exc: object) -> None: ...

class Recording(tuple[npt.NDArray[np.datetime64], npt.NDArray[np.uint8]]):
    utc_offsets: npt.NDArray[np.int16]
    calibration: str | None
    @property
    def times(self) -> npt.NDArray[np.datetime64]: ...
    @property
    def frames(self) -> npt.NDArray[np.uint8]: ...

def read_recording(path: _Path) -> Recording: ...
def write_recording(path: _Path, times: npt.ArrayLike, frames: npt.ArrayLike,
                    utc_offsets: npt.ArrayLike | int | None = ...) -> None: ...
def read_frame_file(path: _Path) -> npt.NDArray[np.float32]: ...
def write_frame_file(path: _Path, frame: npt.ArrayLike) -> None: ...

@overload
def contact_area(frame: Frame) -> np.float32: ...
@overload
def contact_area(frame: npt.ArrayLike) -> np.float32 | npt.NDArray[np.float32]: ...

class Comparison(NamedTuple):
    good_area: np.float32
    new_area: np.float32
    tolerance: np.float32
    within: bool

def compare(good: npt.ArrayLike, new: npt.ArrayLike, tolerance: float) -> Comparison: ...

class Edge(tuple[np.float32, np.float32]):
    rows: tuple[np.float32, np.float32, np.float32, np.float32]
    @property
    def angle(self) -> np.float32: ...
    @property
    def offset(self) -> np.float32: ...

def edge(frame: npt.ArrayLike) -> Edge: ...
def export(
    recording: _Path | Recording | tuple[npt.ArrayLike, npt.ArrayLike],
    output: _Path,
    calibration: Calibration | _Path | None = None,
) -> int: ...
