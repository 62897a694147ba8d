# Type stubs of the calibration's part of the pelm package.
import os
from typing import Any, NamedTuple

import numpy as np
import numpy.typing as npt

class ForceFigures(NamedTuple):
    total_force_n: Any
    peak_kpa: Any
    peak_element: Any
    centre_of_force_element: Any
    centre_of_force_in: Any
    centre_of_force_mm: Any
    contact_elements: Any
    contact_area_mm2: Any
    contact_area_sq_in: Any

class Calibration:
    id: str
    pad_name: str
    date: str
    software_version: str
    levels: list[tuple[float, int]]
    threshold_counts: float
    scale: float
    weight: tuple[float, float, int] | None
    dead: npt.NDArray[np.bool_]
    def __init__(self, path: str | os.PathLike[str]) -> None: ...
    def pressure(self, frames: npt.ArrayLike) -> npt.NDArray[np.float32]: ...
    def force(self, frames: npt.ArrayLike) -> ForceFigures: ...
