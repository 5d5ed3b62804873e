#!/usr/bin/python3
"""The time from a click on the sign-in screen to the screen that follows it, seen from outside on an X display.

    sign_in.py --pid PID --click X,Y --probe X,Y,W,H [--shots DIR]

Finds the process's window, waits until the probe (a part of the window, in its pixels) has stood still for a
second, clicks at X,Y in the window and then reads the probe every few milliseconds until it has stood still for
--still seconds. Prints the seconds from the click to the probe's last change: the moment the next screen stood
whole. With --shots, pictures of the display before the click and at the end (to place the click and the probe).
"""
import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import uiwait  # noqa: E402


class Args:
    def __init__(self, pid):
        self.pid = pid


def region(window, x, y, w, h):
    from Xlib import X
    return window.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data


def still_since(read, still_s, timeout_s, period_s=0.005):
    """Reads until the value has not changed for still_s; returns the time of its last change (monotonic), or None
    when it never stood still within timeout_s."""
    end = time.monotonic() + timeout_s
    last = read()
    changed = time.monotonic()
    while time.monotonic() < end:
        time.sleep(period_s)
        now_value = read()
        now = time.monotonic()
        if now_value != last:
            last, changed = now_value, now
        elif now - changed >= still_s:
            return changed
    return None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--pid", type=int, required=True)
    p.add_argument("--click", required=True)
    p.add_argument("--probe", required=True)
    p.add_argument("--still", type=float, default=3.0)
    p.add_argument("--timeout", type=float, default=120.0)
    p.add_argument("--shots")
    args = p.parse_args()
    from Xlib import display
    driver = uiwait.Driver(Args(args.pid))
    wid = driver.find_window()
    d = display.Display()
    window = d.create_resource_object("window", wid)
    px, py, pw, ph = (int(v) for v in args.probe.split(","))
    cx, cy = (int(v) for v in args.click.split(","))
    read = lambda: region(window, px, py, pw, ph)  # noqa: E731
    if still_since(read, 1.0, args.timeout) is None:
        raise SystemExit("sign_in: the sign-in screen never stood still")
    if args.shots:
        uiwait.shot(os.path.join(args.shots, "before.png"))
    subprocess.run(["xdotool", "mousemove", "--window", str(wid), str(cx), str(cy)], check=True)
    clicked = time.monotonic()
    subprocess.run(["xdotool", "click", "1"], check=True)
    shown = still_since(read, args.still, args.timeout)
    if args.shots:
        uiwait.shot(os.path.join(args.shots, "after.png"))
    if shown is None:
        raise SystemExit("sign_in: the next screen never stood still")
    if shown <= clicked:
        raise SystemExit("sign_in: the probe did not change after the click")
    print("%.3f" % (shown - clicked))


if __name__ == "__main__":
    main()
