#!/usr/bin/python3
"""read_recording against numpy.loadtxt (and pandas.read_csv where it is
installed) on the same recording of 100,000 frames, side by side.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/bench_read_recording.py [FRAMES]

loadtxt and read_csv are given the easier task: the 160 values only, the
time column left out; read_recording parses the times too. Each is timed
REPEATS times (the file in the page cache from the first) and its best
time is shown, so that a busy machine's moments weigh on neither.
"""

import os
import sys
import tempfile
import time

import numpy as np

import pelm


REPEATS = 5


def timed(read):
    best, result = None, None
    for _ in range(REPEATS):
        start = time.perf_counter()
        result = read()
        took = time.perf_counter() - start
        best = took if best is None else min(best, took)
    return best, result


def main(count):
    random = np.random.default_rng(1)
    frames = random.integers(0, 40, size=(count, 16, 10), dtype=np.uint8)
    times = np.datetime64("2026-12-22T13:03:07.123", "ms") + np.arange(count) * np.timedelta64(183, "ms")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "rec.csv")
        pelm.write_recording(path, times, frames, utc_offsets=60)
        size = os.path.getsize(path) / 1e6
        ours, (read_times, read_frames) = timed(lambda: pelm.read_recording(path))
        assert np.array_equal(read_frames, frames) and np.array_equal(read_times, times)
        print(f"{count} frames, {size:.1f} MB")
        print(f"  pelm.read_recording  {ours:8.3f} s")
        theirs, values = timed(lambda: np.loadtxt(path, delimiter=",", skiprows=1, usecols=range(1, 161),
                                                  dtype=np.uint8))
        assert np.array_equal(values.reshape(count, 16, 10), frames)
        print(f"  numpy.loadtxt        {theirs:8.3f} s   ({theirs / ours:.1f} x read_recording's time)")
        try:
            import pandas
        except ImportError:
            print("  pandas.read_csv      (pandas is not installed)")
            return
        theirs, table = timed(lambda: pandas.read_csv(path, usecols=range(1, 161), dtype=np.uint8))
        print(f"  pandas.read_csv      {theirs:8.3f} s   ({theirs / ours:.1f} x read_recording's time)")


if __name__ == "__main__":
    main(int(sys.argv[1]) if len(sys.argv) > 1 else 100_000)
