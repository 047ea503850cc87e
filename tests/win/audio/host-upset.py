#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Lumarek developers
# SPDX-License-Identifier: MIT
# What a Windows sound test under Wine has done on the host, beside its own
# private PulseAudio (tools/sound-server.sh in XDG_RUNTIME_DIR). Times are
# seconds of CLOCK_MONOTONIC_RAW, which is Wine's performance counter and so
# the program's steady clock. Wine cannot wait for a host process, so each
# call tells its end in a file of its own:
#   host-upset.py at T DONE ACTION...   at time T the action; then DONE holds
#                                       "when-begun when-ended exit-code"
#     actions: remove          the server ends the program's stream
#              suspend | resume the null sink
#              stop | continue | kill   the server's process (SIGSTOP, ...)
#              start           a server started again, as sound-server.sh does
#   host-upset.py record FILE           what the null sink plays, into FILE
#                                       (16-bit stereo at 44.1 kHz), and in
#                                       FILE.times "time frames" as each block
#                                       came: no frame came before it was
#                                       played; ends when FILE.stop appears
import os
import select
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "..", "tools", "sound-server.sh")
RATE, FRAME = 44100, 4


def now():
    return time.clock_gettime(time.CLOCK_MONOTONIC_RAW)


def server_pid():
    with open(os.path.join(os.environ["XDG_RUNTIME_DIR"], "pulse", "pid")) as f:
        return int(f.read().strip())


def quiet(*command):
    return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode


def program_streams():
    # Every stream: only the test's plays into its server. This also readies the removal.
    listed = subprocess.run([SERVER, "streams"], capture_output=True, text=True).stdout
    return listed.split()


def act(action, streams):
    if action == "remove":
        return 0 if streams and all(quiet(SERVER, "remove", n) == 0 for n in streams) else 1
    if action in ("suspend", "resume"):
        return quiet(SERVER, "suspend", "1" if action == "suspend" else "0")
    if action in ("stop", "continue"):
        os.kill(server_pid(), signal.SIGSTOP if action == "stop" else signal.SIGCONT)
        return 0
    if action == "kill":
        # Its pid file goes with it (as PrivatePulse::Kill), or a new server
        # takes the dead one, not yet reaped, for one that runs.
        os.kill(server_pid(), signal.SIGKILL)
        os.remove(os.path.join(os.environ["XDG_RUNTIME_DIR"], "pulse", "pid"))
        return 0
    if action == "start":
        return quiet(SERVER, "start", "pulseaudio")
    return 2


def at(when, done, action):
    # Found beforehand: the removal itself takes a few ms.
    streams = program_streams() if action == "remove" else []
    delay = when - now()
    if delay > 0:
        time.sleep(delay)
    begun = now()
    code = act(action, streams)
    with open(done + ".part", "w") as f:
        f.write("%.6f %.6f %d\n" % (begun, now(), code))
    os.rename(done + ".part", done)


def record(path):
    parec = subprocess.Popen(["parec", "--latency-msec=5", "-d", "null.monitor", "--raw", "--format=s16le",
                              "--rate=%d" % RATE, "--channels=2"], stdout=subprocess.PIPE, bufsize=0)
    written, source, times = 0, parec.stdout.fileno(), []
    with open(path, "wb") as out:
        while not os.path.exists(path + ".stop") and parec.poll() is None:
            if not select.select([source], [], [], 0.05)[0]:
                continue
            block = os.read(source, 65536)
            came = now()
            out.write(block)
            written += len(block)
            times.append("%.6f %d\n" % (came, written // FRAME))
    parec.terminate()
    parec.wait()
    with open(path + ".times.part", "w") as f:
        f.writelines(times)
    os.rename(path + ".times.part", path + ".times")


if __name__ == "__main__":
    if len(sys.argv) >= 5 and sys.argv[1] == "at":
        at(float(sys.argv[2]), sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 3 and sys.argv[1] == "record":
        record(sys.argv[2])
    else:
        sys.exit("usage: host-upset.py at T DONE ACTION | record FILE")
