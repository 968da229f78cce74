#!/usr/bin/env bash
# Prefetch throughput of lumora-fetch against curl, side by side in one run, from one
# loopback content server: (a) 8 files of 64 MB, (b) 200 files of 20 KB. Each set is
# fetched RUNS times by each program into an empty folder (lumora-fetch into a fresh data
# directory, curl with --parallel --parallel-max 8); the script prints the median wall
# times, their ratio and lumora-fetch's peak RSS (from wait4 of that process alone).
#
#   bench/fetch_compare.sh [BUILD_DIR] [RUNS]      (defaults: build/release, 5)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
runs=${2:-5}
fetch="$build/tools/lumora-fetch"
server="$build/tools/lumora-content-server"
for tool in "$fetch" "$server"; do
  [[ -x "$tool" ]] || { echo "fetch_compare: no $tool (build it first)" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "fetch_compare: the curl command is missing" >&2; exit 1; }

exec python3 - "$fetch" "$server" "$runs" <<'PY'
import os, shutil, statistics, subprocess, sys, tempfile, time

fetch, server_bin, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
work = tempfile.mkdtemp(prefix="fetch-compare-")
root = os.path.join(work, "root")
os.makedirs(os.path.join(root, "big"))
os.makedirs(os.path.join(root, "small"))

def fill(path, size):
    with open(path, "wb") as f:
        chunk = os.urandom(1 << 20)
        left = size
        while left > 0:
            f.write(chunk[: min(left, len(chunk))])
            left -= len(chunk)

sets = {
    "a": ("8 x 64 MB", [f"big/clip_{i}.mp4" for i in range(8)], 64 << 20),
    "b": ("200 x 20 KB", [f"small/clip_{i:03}.mp4" for i in range(200)], 20 << 10),
}
for _, names, size in sets.values():
    for name in names:
        fill(os.path.join(root, name), size)

server = subprocess.Popen([server_bin, "--root", root, "--port", "0"],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
base = None
try:
    line = server.stdout.readline().strip()
    if not line.startswith("listening on "):
        sys.exit("fetch_compare: the content server did not start: " + line)
    base = line[len("listening on "):]

    def timed(args):
        start = time.monotonic()
        proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        elapsed = time.monotonic() - start
        err = proc.stderr.read().decode()
        proc.stderr.close()
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(f"fetch_compare: {args[0]} failed: {err}")
        return elapsed, usage.ru_maxrss / 1024.0  # MB

    def run_lumora(names):
        out = os.path.join(work, "lumora")
        shutil.rmtree(out, ignore_errors=True)
        urls = [f"{base}/{n}" for n in names]
        result = timed([fetch, "--data-dir", out, "--set", "NETWORK_REACHABILITY=reachable"] + urls)
        shutil.rmtree(out, ignore_errors=True)
        return result

    def run_curl(names):
        out = os.path.join(work, "curl")
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        args = ["curl", "--silent", "--fail", "--parallel", "--parallel-max", "8",
                "--output-dir", out]
        for n in names:
            args += ["-o", n.replace("/", "_"), f"{base}/{n}?p=0"]
        result = timed(args)
        shutil.rmtree(out, ignore_errors=True)
        return result

    for key, (label, names, size) in sets.items():
        lumora, curl, rss = [], [], []
        for _ in range(runs):
            # Alternate so that neither program always meets a warmer page cache.
            t, m = run_lumora(names)
            lumora.append(t)
            rss.append(m)
            curl.append(run_curl(names)[0])
        lm, cm = statistics.median(lumora), statistics.median(curl)
        total_mb = len(names) * size / (1 << 20)
        print(f"({key}) {label}: lumora-fetch median {lm:.3f} s ({total_mb / lm:.0f} MB/s), "
              f"curl median {cm:.3f} s ({total_mb / cm:.0f} MB/s), time ratio {lm / cm:.2f}x, "
              f"throughput ratio {cm / lm:.2f}x, lumora-fetch peak RSS {max(rss):.1f} MB")
finally:
    server.terminate()
    server.wait()
    shutil.rmtree(work, ignore_errors=True)
PY
