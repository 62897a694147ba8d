"""The program's errors as exceptions."""

from __future__ import annotations


class Error(Exception):
    """A failure the program reports with a code, and the step that ran.

    ``str(error)`` is the line the program prints, its plain words and code:
    "no answer from /dev/ttyUSB0: nothing came for 5 s. Check ... (error 24)".

    Attributes:
        code: the program's error code (24 device timeout, 53 file not found,
            57 device I/O error, 61 disk full, 68 device unavailable,
            70 permission denied, 75 path/file access error, ...).
        step: the program's step number for the operation that failed
            (1230 opening the port, 1250 the scan request, 1270 the reply),
            or None where the program numbers none.
        words: the plain words alone, without the code.
    """

    def __init__(self, text: str, code: int | None = None, step: int | None = None, words: str | None = None):
        super().__init__(text)
        self.code = code
        self.step = step
        self.words = text if words is None else words


class DeviceError(Error):
    """The sensor or its serial port failed: could not be opened, did not
    answer in time, or the line went dead."""


class FileError(Error, OSError):
    """A file could not be read or written: missing, not permitted, full
    disk, or a frame file whose lines are not the 160 numbers of a frame."""


class RecordingError(FileError):
    """A file read as a recording holds a line that is no frame, or no
    header. ``line`` counts from 1; ``path`` is the file."""

    def __init__(self, text: str, line: int, path: str):
        super().__init__(text)
        self.line = line
        self.path = path
