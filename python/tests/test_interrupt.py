"""Ctrl-C in a wait for frames ends it with KeyboardInterrupt, in a Python
of its own that the test interrupts."""

from __future__ import annotations

import os
import signal
import subprocess
import sys
import textwrap
import time

import pytest

TAKER = textwrap.dedent(
    """
    import sys, pelm
    source = sys.argv[1]
    arguments = dict(simulate=True) if source == "simulate" else dict(port=source, timeout=0)
    with pelm.Sensor(**arguments) as sensor:
        print("open", flush=True)
        try:
            for frame in sensor.frames():
                print("frame", flush=True)
        except KeyboardInterrupt:
            print("interrupted", flush=True)
            sys.exit(130)
    """
)


def start_taker(source: str) -> subprocess.Popen:
    return subprocess.Popen([sys.executable, "-c", TAKER, source], stdout=subprocess.PIPE, text=True,
                            env=os.environ.copy())


def wait_until_polling(process: subprocess.Popen):
    """Until the taker's main thread sleeps in poll(): the signal must come
    in the middle of the wait, not before it."""
    deadline = time.monotonic() + 60
    wchan = f"/proc/{process.pid}/wchan"
    while open(wchan).read().strip() != "do_sys_poll":
        assert time.monotonic() < deadline, "the taker never waited in poll()"
        time.sleep(0.001)


def expect_line(process: subprocess.Popen, wanted: str):
    line = process.stdout.readline().strip()
    assert line == wanted, f"{line!r} instead of {wanted!r}"


@pytest.mark.parametrize("source", ["simulate", "pad"])
def test_ctrl_c_ends_frames_with_keyboard_interrupt(source, pad):
    # The pad never answers and the wait has no time limit: only the
    # interrupt can end it.
    taker = start_taker(pad.device if source == "pad" else "simulate")
    try:
        expect_line(taker, "open")
        if source == "pad":
            pad.read_request()  # it waits for the reply now
        else:
            expect_line(taker, "frame")  # frames are coming
        wait_until_polling(taker)
        taker.send_signal(signal.SIGINT)
        rest, _ = taker.communicate(timeout=60)
    finally:
        taker.kill()
        taker.wait()
    assert rest.splitlines()[-1] == "interrupted"
    assert taker.returncode == 130
