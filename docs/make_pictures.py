"""Draw the pictures of the README from the library's own outputs.

    /usr/bin/python3 docs/make_pictures.py [output directory, default docs/pictures]

Runs headless (matplotlib's Agg backend) and needs the vantrel package and its
shared library (VANTREL_LIBRARY, or a build under build/*/src).
"""

import sys
from pathlib import Path

import matplotlib
import matplotlib.dates

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "python"))
import vantrel  # noqa: E402

PERIODS = (10, 20, 48)
STYLE = {"figure.dpi": 100, "savefig.dpi": 110, "font.size": 10, "axes.grid": True,
         "grid.alpha": 0.3, "axes.spines.top": False, "axes.spines.right": False}


def magnitude_response(function, period, taps=2048, points=1 << 14):
    """Gain in dB against period in samples, from the filter's impulse response.

    The impulse stands at index 2, past the two warm-up outputs, so the
    output from there on is the plain recursion's impulse response.
    """
    impulse = np.zeros(taps + 2, dtype=np.float32)
    impulse[2] = 1.0
    response = function(impulse, period)[2:].astype(np.float64)
    spectrum = np.abs(np.fft.rfft(response, points))[1:]
    frequency = np.fft.rfftfreq(points)[1:]
    return 1 / frequency, 20 * np.log10(np.maximum(spectrum, 1e-12))


def draw_filter_response(path):
    figure, axes = plt.subplots(1, 2, figsize=(11, 4.2), sharey=True)
    for axis, function, title in [(axes[0], vantrel.highpass, "highpass: passes cycles shorter than the period"),
                                  (axes[1], vantrel.super_smoother, "super_smoother: passes cycles longer than the period")]:
        for period, colour in zip(PERIODS, ("tab:blue", "tab:orange", "tab:green")):
            periods, gain = magnitude_response(function, period)
            axis.semilogx(periods, gain, color=colour, label=f"period {period}")
            axis.axvline(period, color=colour, linestyle=":", linewidth=1)
        axis.axhline(-3, color="grey", linewidth=0.8, linestyle="--")
        axis.set_xlim(2, 400)
        axis.set_ylim(-40, 6)
        axis.set_xticks([2, 5, 10, 20, 50, 100, 200, 400], ["2", "5", "10", "20", "50", "100", "200", "400"])
        axis.set_xlabel("cycle period (samples)")
        axis.set_title(title, fontsize=10)
        axis.legend(loc="lower center" if function is vantrel.highpass else "lower left")
    axes[0].set_ylabel("gain (dB)")
    figure.suptitle("Magnitude response of the two-pole filters (FFT of the impulse response); "
                    "dotted: the period, dashed: -3 dB", fontsize=10)
    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)


def normalized_band(x, lower, upper):
    """The series the Griffiths predictor works on: band-limited, divided by a decaying peak."""
    # warmup="keep": the band-limiting stage as the library forms it, zeros included.
    smoothed = vantrel.super_smoother(vantrel.highpass(x, upper, warmup="keep"), lower,
                                      warmup="keep")
    signal = np.zeros_like(smoothed)
    peak = np.float32(0.1)
    for i, s in enumerate(smoothed):
        if i:
            peak = np.float32(float(peak) * 0.991)
        peak = max(peak, abs(s))
        signal[i] = s / peak if peak else 0
    return signal


def test_series(count, seed=7):
    rng = np.random.default_rng(seed)
    t = np.arange(count)
    walk = np.cumsum(rng.standard_normal(count)) * 0.15
    return (100 + 4 * np.sin(2 * np.pi * t / 24) + 1.5 * np.sin(2 * np.pi * t / 11 + 1)
            + walk + 0.4 * rng.standard_normal(count)).astype(np.float32)


def draw_predictors(path):
    x = test_series(400)
    t = np.arange(x.size)
    shown = slice(150, 400)
    figure, axes = plt.subplots(3, 1, figsize=(11, 7.6), sharex=True,
                                gridspec_kw={"height_ratios": [0.6, 1, 1]})
    axes[0].plot(t[shown], x[shown], color="grey", linewidth=0.8)
    axes[0].set_ylabel("input x")
    axes[0].set_title("input: cycles of 24 and 11 samples on a random walk, with noise", fontsize=10)
    axes = axes[1:]

    band = vantrel.super_smoother(vantrel.highpass(x, 15, warmup="keep"), 30, warmup="keep")
    simple = vantrel.simple_predictor(x)
    axes[0].plot(t[shown], band[shown], color="black", label="band-limited series: super_smoother(highpass(x, 15), 30)")
    axes[0].plot(t[shown], simple[shown], color="tab:red", label="simple_predictor(x)")
    axes[0].set_title("simple_predictor leads the band-limited series it is built on", fontsize=10)
    axes[0].set_ylabel("series scale, zero mean")
    axes[0].legend(loc="upper left", fontsize=9)

    lower, upper, length, steps = 10, 40, 30, 3
    signal = normalized_band(x, lower, upper)
    prediction = vantrel.griffiths_predictor(x, lower, upper, length, steps)
    axes[1].plot(t[shown], signal[shown], color="black", label="normalized band-limited series")
    axes[1].plot(t[shown] + steps, prediction[shown], color="tab:blue",
                 label=f"griffiths_predictor(x, {lower}, {upper}, {length}, steps_ahead={steps}),"
                       f" drawn {steps} samples later, where it predicts")
    axes[1].set_ylim(-1.6, 1.6)
    axes[1].set_title("griffiths_predictor extrapolates the normalized series, three samples ahead", fontsize=10)
    axes[1].set_ylabel("normalized")
    axes[1].set_xlabel("sample")
    axes[1].legend(loc="upper left", fontsize=9)

    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)


def draw_dominant_cycle(path):
    rng = np.random.default_rng(3)
    segments = [(14, 500), (32, 500), (20, 500), (44, 500)]
    true_period = np.concatenate([np.full(count, period, dtype=float) for period, count in segments])
    phase = np.cumsum(2 * np.pi / true_period)
    x = (100 + 3 * np.sin(phase) + np.cumsum(rng.standard_normal(true_period.size)) * 0.05
         + 0.3 * rng.standard_normal(true_period.size)).astype(np.float32)
    cycle = vantrel.dominant_cycle(x, lower=10, upper=48, length=40)
    t = np.arange(x.size)

    figure, axes = plt.subplots(2, 1, figsize=(11, 6), sharex=True,
                                gridspec_kw={"height_ratios": [1, 1.6]})
    axes[0].plot(t, x, color="grey", linewidth=0.7)
    axes[0].set_ylabel("input x")
    axes[0].set_title("A series whose cycle period jumps 14 \u2192 32 \u2192 20 \u2192 44 samples", fontsize=10)
    axes[1].plot(t, true_period, color="black", linestyle="--", linewidth=1.5, label="true period")
    axes[1].plot(t, cycle, color="tab:green", linewidth=1.5,
                 label="dominant_cycle(x, lower=10, upper=48, length=40)")
    axes[1].axhspan(10, 48, color="tab:green", alpha=0.06, label="scanned periods 10 to 48")
    axes[1].set_ylim(0, 55)
    axes[1].set_ylabel("period (samples)")
    axes[1].set_xlabel("sample")
    axes[1].legend(loc="lower right", fontsize=9)
    axes[1].set_title("The estimate follows the true period, moving at most 2 per sample "
                      "(40 warm-up samples at 0)", fontsize=10)
    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)


def draw_cycle_spectrum(path):
    """The cycle spectrum of the shipped price file as a heatmap, each sample's
    row scaled to its own strongest power, with the dominant cycle over it
    and the dominance below."""
    import pandas as pd

    prices = pd.read_csv(HERE.parent / "examples" / "data" / "prices.csv",
                         index_col="Date", parse_dates=True)
    close = prices["Close"].ffill()
    lower, upper, length = 10, 48, 40
    spectrum = vantrel.cycle_spectrum(close, lower=lower, upper=upper, length=length)
    cycle = vantrel.dominant_cycle(close, lower=lower, upper=upper, length=length)
    dominance = vantrel.cycle_dominance(close, lower=lower, upper=upper, length=length)
    powers = spectrum.to_numpy(dtype=np.float64)
    strongest = np.max(np.where(np.isnan(powers), -np.inf, powers), axis=1, keepdims=True)
    with np.errstate(invalid="ignore", divide="ignore"):
        scaled = powers / strongest  # the warm-up rows stay NaN: drawn blank
    periods = np.asarray(spectrum.columns, dtype=float)
    dates = matplotlib.dates.date2num(spectrum.index.to_pydatetime())

    figure, axes = plt.subplots(3, 1, figsize=(11, 7.5), sharex=True,
                                gridspec_kw={"height_ratios": [1, 2.2, 0.9]})
    axes[0].plot(spectrum.index, close, color="grey", linewidth=0.7)
    axes[0].set_ylabel("close")
    axes[0].set_title("examples/data/prices.csv: the power of each scanned period at every "
                      "sample", fontsize=10)
    axes[1].grid(False)
    image = axes[1].pcolormesh(dates, periods, scaled.T, cmap="viridis", vmin=0, vmax=1,
                               shading="nearest", rasterized=True)
    axes[1].plot(spectrum.index, cycle, color="white", linewidth=1.1,
                 label="dominant_cycle (moves at most 2 per sample)")
    axes[1].set_ylim(lower - 0.5, upper + 0.5)
    axes[1].set_ylabel("period (samples)")
    axes[1].legend(loc="upper right", fontsize=8, facecolor="black", labelcolor="white",
                   framealpha=0.5)
    bar = figure.colorbar(image, ax=axes, fraction=0.025, pad=0.01)
    bar.set_label("power / the sample's strongest power")
    axes[2].plot(spectrum.index, dominance, color="tab:purple", linewidth=0.8)
    axes[2].axhline(1 / periods.size, color="grey", linestyle=":", linewidth=1,
                    label=f"1/{periods.size}: a flat spectrum")
    axes[2].set_ylim(0, 1)
    axes[2].set_ylabel("dominance")
    axes[2].legend(loc="upper right", fontsize=8)
    axes[2].set_xlabel("date")
    axes[2].xaxis_date()
    figure.savefig(path)
    plt.close(figure)


def main():
    directory = Path(sys.argv[1]) if len(sys.argv) > 1 else HERE / "pictures"
    directory.mkdir(parents=True, exist_ok=True)
    plt.rcParams.update(STYLE)
    for name, draw in [("filter_response.png", draw_filter_response),
                       ("predictors.png", draw_predictors),
                       ("dominant_cycle.png", draw_dominant_cycle),
                       ("cycle_spectrum.png", draw_cycle_spectrum)]:
        draw(directory / name)
        print(directory / name)


if __name__ == "__main__":
    main()
