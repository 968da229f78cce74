#!/usr/bin/env bash
# From the tap on a cached video item to that video's first frame on screen, in a window
# (Xvfb, 1920x1080) on the real clock, against the budget: the fixed waits of a tap (0.3 s
# before the play, 0.5 s before the panel opens) plus 1.2 x lumora-play's own open-to-first-
# frame for the same cached file in a window of the same X server, plus one frame (1/60 s).
#
#   bench/tap_to_first_frame.sh [BUILD_DIR] [RUNS]      (defaults: build/release, 3)
#
# Each run: the app downloads the first video of the first group (a first tap), plays it
# from the cache (a second tap), and its log gives the two times ("ClickedURL" of the tap,
# "Video on screen" of the first drawn frame). lumora-play then opens the cached file.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
runs=${2:-3}
app="$build/src/lumora"
[[ -x "$app" ]] || app="$build/lumora"
play="$build/tools/lumora-play"
for tool in "$app" "$play"; do
  [[ -x "$tool" ]] || { echo "tap_to_first_frame: no $tool (build it first)" >&2; exit 1; }
done
for command in xvfb-run sqlite3 python3; do
  command -v "$command" >/dev/null || { echo "tap_to_first_frame: $command is missing" >&2; exit 1; }
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
item=VideoCanvas/VideoSystem/Gallery/Content/Group_0/Videos/Video_0

for run in $(seq 1 "$runs"); do
  dir="$root/run$run"
  mkdir -p "$dir"
  # The preference that switches the log on, in a store made in the app's own schema.
  mkdir -p "$dir/config"
  sqlite3 "$dir/config/preferences.db" \
    "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind IN ('int','float','string')), value NOT NULL);
     INSERT INTO preferences (key, kind, value) VALUES ('logs_enabled', 'int', 1);"
  printf '8 tap %s\n14 tap %s\n19 quit\n' "$item" "$item" >"$dir/script.txt"
  xvfb-run -a -s '-screen 0 1920x1080x24' sh -c '
    "$1" --demo --data-dir "$2/data" --config-dir "$2/config" --script "$2/script.txt" \
      --log-file "$2/log.txt" --run-for 25 >/dev/null 2>&1
    for file in "$2"/data/Save/Video/*.mp4; do
      "$3" --window "$file" 2>/dev/null | grep first_frame | head -1 >"$2/play.json"
      break
    done' sh "$app" "$dir" "$play"
done

python3 - "$root" "$runs" <<'PY'
import datetime, json, re, statistics, sys

root, runs = sys.argv[1], int(sys.argv[2])

def stamp(line):
    return datetime.datetime.fromisoformat(line.split()[0].rstrip("Z"))

taps, plays = [], []
for run in range(1, runs + 1):
    d = f"{root}/run{run}"
    lines = open(f"{d}/log.txt").read().splitlines()
    clicks = [l for l in lines if "ClickedURL" in l]
    shown = [l for l in lines if "Video on screen" in l]
    if len(clicks) < 2 or not shown:
        print(f"run {run}: no second tap or no frame on screen", file=sys.stderr)
        continue
    taps.append((stamp(shown[0]) - stamp(clicks[1])).total_seconds())
    try:
        plays.append(json.loads(open(f"{d}/play.json").read())["t"])
    except (ValueError, KeyError, OSError):
        print(f"run {run}: lumora-play gave no first frame", file=sys.stderr)

if not taps or not plays:
    sys.exit("tap_to_first_frame: nothing measured")
tap, play = statistics.median(taps), statistics.median(plays)
budget = 0.3 + 0.5 + 1.2 * play + 1 / 60
print(f"tap on a cached item to its first frame on screen: median {tap:.3f} s over {len(taps)} runs "
      f"({', '.join(f'{t:.3f}' for t in taps)})")
print(f"lumora-play open to first frame (window): median {play:.3f} s "
      f"({', '.join(f'{t:.3f}' for t in plays)})")
print(f"budget 0.3 + 0.5 + 1.2 x {play:.3f} + 1/60 = {budget:.3f} s: {'within' if tap <= budget else 'OVER'}")
PY
