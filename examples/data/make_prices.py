#!/usr/bin/env python3
"""Writes prices.csv beside this script: a made-up daily price series.

    python3 examples/data/make_prices.py

Standard library only, and deterministic: the same file on every run. It has
the shape of a download from a price site (Date, Open, High, Low, Close,
Adj Close, Volume; weekdays only, oldest first) and holds what the tools are
for: a random-walk trend with a cycle whose period drifts slowly between
about 15 and 35 trading days, and a few gaps as real files have them (empty
Close cells, one NA).
"""
import datetime
import math
import os
import random

ROWS = 2900
FIRST_DAY = datetime.date(2013, 1, 2)
SEED = 20130102
# Row numbers (0-based data rows) with an empty Close, and the one with NA.
EMPTY_ROWS = (412, 1307, 1308, 2264)
NA_ROW = 1871


def weekdays(first, count):
    day = first
    while count > 0:
        if day.weekday() < 5:
            yield day
            count -= 1
        day += datetime.timedelta(days=1)


def main():
    rng = random.Random(SEED)
    level = math.log(40.0)
    phase = 0.0
    close = 40.0
    lines = ["Date,Open,High,Low,Close,Adj Close,Volume"]
    for i, day in enumerate(weekdays(FIRST_DAY, ROWS)):
        # The period sweeps 15 -> 35 -> 15 about twice, wobbling a little.
        period = 25.0 - 10.0 * math.cos(2 * math.pi * i / 1450.0) + rng.uniform(-0.5, 0.5)
        period = min(35.0, max(15.0, period))
        phase += 2 * math.pi / period
        level += 0.0002 + rng.gauss(0.0, 0.006)  # the trend: a random walk with drift
        cycle = 0.05 * math.sin(phase)  # about 5 % up and down
        previous = close
        close = math.exp(level + cycle)
        open_ = previous * math.exp(rng.gauss(0.0, 0.004))
        high = max(open_, close) * math.exp(abs(rng.gauss(0.0, 0.006)))
        low = min(open_, close) * math.exp(-abs(rng.gauss(0.0, 0.006)))
        # Dividends: the adjusted close is the close scaled by a factor that
        # steps up to 1 at the last row.
        adjust = 0.98 ** ((ROWS - 1 - i) // 250)
        volume = int(900000 * math.exp(rng.gauss(0.0, 0.35)) * (1 + 8 * abs(close / previous - 1)))
        close_text = "%.2f" % close
        adjusted_text = "%.2f" % (round(close, 2) * adjust)
        if i in EMPTY_ROWS:
            close_text = adjusted_text = ""
        elif i == NA_ROW:
            close_text = adjusted_text = "NA"
        lines.append("%s,%.2f,%.2f,%.2f,%s,%s,%d" % (day.isoformat(), open_, high, low,
                                                     close_text, adjusted_text, volume))
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "prices.csv")
    with open(path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
