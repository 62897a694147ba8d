#!/usr/bin/python3
"""A live frame from the pad beside a recording's total counts.

    examples/live_plot.py                       # the simulated sensor
    examples/live_plot.py --port /dev/ttyUSB0   # a real one
    examples/live_plot.py --recording pelm-20261222-140307.csv

Left: the newest frame, 16 rows by 10 columns, row 1 at the top, as the
program's map shows it. Right: the sum of the raw values of each frame of
the recording, against its time (without --recording, of the frames taken
since the start). Close the window or press Ctrl-C to end.
"""

import argparse

import matplotlib.pyplot as plt
import numpy as np

import pelm


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", help="the sensor's serial device (default: the simulated sensor)")
    parser.add_argument("--recording", help="a recording of pelm record to plot the totals of")
    parser.add_argument("--frames", type=int, default=None, help="stop after this many frames")
    args = parser.parse_args()

    figure, (live, totals) = plt.subplots(1, 2, figsize=(10, 5))
    shown = live.imshow(np.zeros((pelm.ROWS, pelm.COLUMNS)), vmin=0, vmax=40, cmap="viridis", origin="upper")
    figure.colorbar(shown, ax=live, label="raw value")
    live.set_xticks(range(pelm.COLUMNS), range(1, pelm.COLUMNS + 1))
    live.set_yticks(range(pelm.ROWS), range(1, pelm.ROWS + 1))
    live.set_xlabel("column")
    live.set_ylabel("row")
    totals.set_xlabel("time (UTC)")
    totals.set_ylabel("total counts")

    times, sums = [], []
    if args.recording:
        recorded_times, frames = pelm.read_recording(args.recording)
        totals.plot(recorded_times, frames.sum(axis=(1, 2), dtype=np.int64))
        totals.set_title(args.recording)
    (line,) = totals.plot([], [])
    figure.autofmt_xdate()
    plt.show(block=False)

    source = dict(port=args.port) if args.port else dict(simulate=True)
    with pelm.Sensor(**source) as sensor:
        for frame in sensor.frames(args.frames):
            if not plt.fignum_exists(figure.number):
                break
            shown.set_data(frame.values)
            live.set_title(f"{sensor.device}  {frame.time}  area {pelm.contact_area(frame):.4f} sq in")
            if not args.recording:
                times.append(frame.time)
                sums.append(int(frame.values.sum()))
                line.set_data(times, sums)
                totals.relim()
                totals.autoscale_view()
            # Drawing takes less than a frame's time, which the next reply
            # is already on its way in.
            figure.canvas.draw_idle()
            figure.canvas.flush_events()


if __name__ == "__main__":
    main()
