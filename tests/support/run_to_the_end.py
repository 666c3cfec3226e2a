#!/usr/bin/env python3
"""Runs a command and returns its status once it and every process it
started have ended, those that outlived their parent included:
  run_to_the_end.py COMMAND [ARG...]
The web view's helper processes outlive the program by a moment and write
their caches meanwhile, so a test that removes its folder as soon as the
program has ended races them. This process adopts every orphan below it
(a child subreaper); what the command leaves running is asked to end."""

import ctypes
import os
import signal
import subprocess
import sys

from process_tree import descendants

PR_SET_CHILD_SUBREAPER = 36
# A process that ignores the request to end is killed after this long.
END_LIMIT_SECONDS = 60


def signal_all(number):
    for pid in descendants(os.getpid()):
        try:
            os.kill(pid, number)
        except ProcessLookupError:
            pass


def main():
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.exit(f"run_to_the_end: prctl: {os.strerror(ctypes.get_errno())}")
    status = subprocess.call(sys.argv[1:])
    signal_all(signal.SIGTERM)
    signal.signal(signal.SIGALRM, lambda *_: signal_all(signal.SIGKILL))
    signal.alarm(END_LIMIT_SECONDS)
    # Every descendant is a child of this process once its parent has ended.
    while True:
        try:
            os.wait()
        except ChildProcessError:
            break
    sys.exit(status if status >= 0 else 128 - status)


main()
