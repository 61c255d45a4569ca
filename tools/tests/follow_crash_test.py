"""A follower killed at random moments ends with the output of an unbroken run.

    follow_crash_test.py PATH_TO_VANTREL WORK_DIR [ROWS SYMBOLS KILLS]

A file of ROWS rows of SYMBOLS interleaved symbols grows in chunks cut
anywhere (mid-line included) while `vantrel highpass --by symbol --follow
--state --output` follows it; the follower is killed with SIGKILL at random
moments, KILLS times or more, and started again each time with the same
options. Once the file is whole and the follower has caught up, it is
stopped with SIGTERM, and its output file must be byte for byte the output
of one plain run over the whole file. Standard library only.
"""
import os
import random
import signal
import subprocess
import sys
import threading
import time


def make_rows(rows, symbols, seed):
    rng = random.Random(seed)
    prices = [100.0 + rng.random() * 50 for _ in range(symbols)]
    lines = ["symbol,time,close\n"]
    for i in range(rows):
        s = i % symbols
        prices[s] += rng.random() - 0.5
        lines.append("S%03d,%d,%.4f\n" % (s, 1700000000 + (i // symbols) * 60, prices[s]))
    return "".join(lines).encode()


def main():
    tool, work = sys.argv[1], sys.argv[2]
    rows, symbols, kills = (int(a) for a in (sys.argv[3:6] or ["1000000", "500", "200"]))
    os.makedirs(work, exist_ok=True)
    whole = os.path.join(work, "whole.csv")
    growing = os.path.join(work, "growing.csv")
    reference = os.path.join(work, "reference.csv")
    output = os.path.join(work, "followed.csv")
    state = os.path.join(work, "follow.state")
    for path in (growing, output, state, state + ".partial"):
        if os.path.exists(path):
            os.remove(path)
    data = make_rows(rows, symbols, 7)
    with open(whole, "wb") as f:
        f.write(data)
    subprocess.run([tool, "highpass", "--by", "symbol", whole, "--output", reference], check=True)
    with open(reference, "rb") as f:
        expected = f.read()

    rng = random.Random(11)
    open(growing, "wb").close()
    # About 30 s of growth, in chunks cut at any byte.
    chunks = 600
    cuts = sorted(rng.sample(range(1, len(data)), chunks - 1))
    pieces = [data[a:b] for a, b in zip([0] + cuts, cuts + [len(data)])]
    grown = threading.Event()

    def grow():
        with open(growing, "ab") as f:
            for piece in pieces:
                f.write(piece)
                f.flush()
                time.sleep(0.05)
        grown.set()

    writer = threading.Thread(target=grow)
    writer.start()
    command = [tool, "highpass", "--by", "symbol", "--follow", growing, "--state", state,
               "--output", output, "--checkpoint-every", "3000"]
    killed = 0
    progress = 0  # kills at which the output had grown since the previous one
    last_size = 0
    start = time.time()
    try:
        while killed < kills or not grown.is_set():
            process = subprocess.Popen(command)
            time.sleep(rng.uniform(0.01, 0.25))
            process.send_signal(signal.SIGKILL)
            if process.wait() != -signal.SIGKILL:
                print("the follower ended by itself with status %d" % process.returncode)
                return 1
            killed += 1
            size = os.path.getsize(output) if os.path.exists(output) else 0
            progress += size != last_size
            last_size = size
            if time.time() - start > 600:
                print("no end after 600 s")
                return 1
    finally:
        writer.join()
    # The last start catches up and is stopped cleanly.
    process = subprocess.Popen(command)
    deadline = time.time() + 120
    while time.time() < deadline:
        if os.path.exists(output) and os.path.getsize(output) >= len(expected):
            break
        time.sleep(0.05)
    time.sleep(0.2)
    process.send_signal(signal.SIGTERM)
    status = process.wait(timeout=60)
    with open(output, "rb") as f:
        followed = f.read()
    print("follow crash test: %d rows of %d symbols, %d SIGKILLs (%d with the output grown "
          "since the one before), %.0f s" % (rows, symbols, killed, progress, time.time() - start))
    if status != 0:
        print("the follower stopped by SIGTERM exited with %d" % status)
        return 1
    if progress < kills // 4:
        print("too few kills fell while the output grew: the test did not test")
        return 1
    if followed != expected:
        same = 0
        while same < min(len(followed), len(expected)) and followed[same] == expected[same]:
            same += 1
        print("the output differs from the unbroken run's at byte %d (%d bytes against %d)" %
              (same, len(followed), len(expected)))
        return 1
    print("the output is the unbroken run's, byte for byte (%d bytes)" % len(expected))
    return 0


if __name__ == "__main__":
    sys.exit(main())
