"""Peptides per second of the Python package over a mass window, against window_bench (C++).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_window_bench.py META_PATH [LO HI [REPEATS]]
"""

import statistics
import sys
import time

import peptideindex


def rates(fn, count, repeats):
    out = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        fn()
        out.append(count / (time.perf_counter() - t0))
    return min(out), statistics.median(out), max(out)


def main():
    meta = sys.argv[1]
    lo, hi = (float(sys.argv[2]), float(sys.argv[3])) if len(sys.argv) > 3 else (1000.0, 2000.0)
    repeats = int(sys.argv[4]) if len(sys.argv) > 4 else 5
    index = peptideindex.Index(meta)
    count = len(index.window_arrays(lo, hi)[0])
    print(f"window [{lo}, {hi}]: {count} peptides")
    print("window_arrays   peptides/s min %.0f median %.0f max %.0f" % rates(lambda: index.window_arrays(lo, hi), count, repeats))
    print("window          peptides/s min %.0f median %.0f max %.0f" % rates(lambda: index.window(lo, hi), count, repeats))
    n = min(len(index), 200000)
    print("iteration (first %d) peptides/s min %.0f median %.0f max %.0f"
          % ((n,) + rates(lambda: [index[i] for i in range(n)], n, max(1, repeats // 2))))


if __name__ == "__main__":
    main()
