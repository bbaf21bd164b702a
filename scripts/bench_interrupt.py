#!/usr/bin/env python3
"""Times how long new_alarm_intake takes to end after SIGINT while two tools run.

    scripts/bench_interrupt.py [build dir] [rounds]

The runner runs against the `hang` helper as its tool (it never ends, and writes its pid into
HANG_PID_DIR); once both tools run, SIGINT is sent and the time until the runner has exited is
taken with the monotonic clock. A figure for the README, never a test: nothing is asserted.
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

build = sys.argv[1] if len(sys.argv) > 1 else "build/dev"
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 10
runner = os.path.join(build, "bin", "new_alarm_intake")
hang = os.path.abspath(os.path.join(build, "bin", "hang"))

times = []
for _ in range(rounds):
    with tempfile.TemporaryDirectory() as work:
        pids = os.path.join(work, "pids")
        scratch = os.path.join(work, "tmp")
        os.mkdir(pids)
        os.mkdir(scratch)
        env = dict(os.environ, TOOL_BIN_EXE_vesk=hang, HANG_PID_DIR=pids, TMPDIR=scratch)
        process = subprocess.Popen([runner, "--test-threads", "2"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while len(os.listdir(pids)) < 2 and time.monotonic() < deadline:
            time.sleep(0.005)
        start = time.monotonic_ns()
        process.send_signal(signal.SIGINT)
        status = process.wait()
        times.append((time.monotonic_ns() - start) / 1e6)
        if status != -signal.SIGINT or os.listdir(scratch):
            print(f"unexpected end: status {status}, left {os.listdir(scratch)}", file=sys.stderr)

print(f"SIGINT to exit with two running tools, {rounds} rounds: "
      f"median {statistics.median(times):.2f} ms, min {min(times):.2f} ms, "
      f"max {max(times):.2f} ms")
