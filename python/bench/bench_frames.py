#!/usr/bin/python3
"""How close Sensor.frames() keeps to the line, what it costs, and how soon
Ctrl-C ends a wait.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/bench_frames.py [FRAMES]

A reply is 160 bytes of 11 bits at 9600 baud: 183.3 ms. Frames come from
the simulated sensor, paced as the line would carry them.
"""

import os
import resource
import signal
import subprocess
import sys
import time

import pelm

LINE_TIME = 160 * 11 / 9600


def cpu_seconds():
    usage = resource.getrusage(resource.RUSAGE_SELF)
    return usage.ru_utime + usage.ru_stime


def frames_at_line_rate(count):
    with pelm.Sensor(simulate=True) as sensor:
        frames = sensor.frames()
        next(frames)  # the pace is kept from the first reply on
        start, cpu = time.monotonic(), cpu_seconds()
        for _ in range(count):
            next(frames)
        elapsed, used = time.monotonic() - start, cpu_seconds() - cpu
        frames.close()
    each = elapsed / count
    print(f"frames(): {count} frames, {each * 1000:.2f} ms a frame = {each / LINE_TIME:.4f} x the line time "
          f"({LINE_TIME * 1000:.2f} ms); CPU {100 * used / elapsed:.3f} % of one core")


WAITER = """
import sys, pelm
with pelm.Sensor(port=sys.argv[1], timeout=0) as sensor:
    print("open", flush=True)
    try:
        sensor.frame()
    except KeyboardInterrupt:
        pass
"""


def interrupt_latency(tries):
    worst, total = 0.0, 0.0
    for _ in range(tries):
        master, slave = os.openpty()
        waiter = subprocess.Popen([sys.executable, "-c", WAITER, os.ttyname(slave)], stdout=subprocess.PIPE, text=True)
        waiter.stdout.readline()
        os.read(master, 8)  # the request: the waiter waits for the reply now
        while open(f"/proc/{waiter.pid}/wchan").read().strip() != "do_sys_poll":
            time.sleep(0.001)
        start = time.monotonic()
        waiter.send_signal(signal.SIGINT)
        waiter.wait()
        took = time.monotonic() - start
        worst, total = max(worst, took), total + took
        os.close(master)
        os.close(slave)
    print(f"Ctrl-C in a wait: KeyboardInterrupt and the process gone in {1000 * total / tries:.2f} ms on average, "
          f"{1000 * worst:.2f} ms at most ({tries} tries)")


if __name__ == "__main__":
    frames_at_line_rate(int(sys.argv[1]) if len(sys.argv) > 1 else 50)
    interrupt_latency(10)
