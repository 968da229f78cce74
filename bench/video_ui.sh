#!/usr/bin/env bash
# The video drawn in the UI, measured against the mpv command, under a display of its own
# (Xvfb):
#   1. CPU share of one core while a 30 fps clip plays in a window of the clip's size:
#      lumora-play --window (a video graphic on a UI canvas) beside mpv --vo=x11, both at
#      once, for 360p, 720p and 1080p;
#   2. resident memory of lumora-play --window over two minutes of 720p video;
#   3. open to first frame: decoded (headless) and drawn on screen (window), with the
#      null audio output's short buffer and with libmpv's default one.
#
#   bench/video_ui.sh [BUILD_DIR] [RUNS] [BASELINE_PLAY]    (defaults: build/release, 7)
#
# BASELINE_PLAY, when given, is a lumora-play built from an older tree; section 3 then also
# times its first frame in a window (an older lumora-play has no "drawn" line: its
# "first_frame" in a window comes when the frame is rendered, and it draws it in the same
# loop pass).
#
# Both players decode in software with no sound device (lumora-play's default; mpv
# --ao=null --hwdec=no) and no configuration, scripts or on-screen controls.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
runs=${2:-7}
baseline=${3:-}
play="$build/tools/lumora-play/lumora-play"
[[ -x "$play" ]] || play="$build/tools/lumora-play"
[[ -x "$play" ]] || { echo "video_ui: no lumora-play in $build (build it first)" >&2; exit 1; }
for tool in mpv Xvfb ffmpeg; do
  command -v $tool >/dev/null || { echo "video_ui: the $tool command is missing (scripts/setup)" >&2; exit 1; }
done

media="$(cd "$build" && pwd)/bench-media"
mkdir -p "$media"
clip() {  # clip SIZE SECONDS: testsrc2 at 30 fps with a tone, as the sample library makes them
  local out="$media/clip_$1_$2s.mp4"
  [[ -f "$out" ]] && return
  ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "testsrc2=size=$1:rate=30:duration=$2" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$2" -c:v libx264 -preset veryfast \
    -pix_fmt yuv420p -g 30 -c:a aac -b:a 64k -shortest -movflags +faststart "$out.tmp.mp4"
  mv "$out.tmp.mp4" "$out"
}
for size in 640x360 1280x720 1920x1080; do clip $size 20; done
clip 1280x720 125

exec python3 - "$play" "$media" "$runs" "$baseline" <<'PY'
import json, os, statistics, subprocess, sys, time

play, media, runs, baseline = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
tick = os.sysconf("SC_CLK_TCK")

display = f":{100 + os.getpid() % 100}"
xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(1.5)
env = dict(os.environ, DISPLAY=display)
env.pop("SDL_VIDEODRIVER", None)

MPV = ["mpv", "--no-config", "--load-scripts=no", "--ytdl=no", "--osc=no", "--osd-level=0",
       "--load-stats-overlay=no", "--load-osd-console=no", "--load-auto-profiles=no",
       "--input-default-bindings=no", "--hwdec=no", "--ao=null", "--vo=x11", "--really-quiet"]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick  # utime + stime


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0


def side_by_side(size, clip):
    """Both players at once on the same display; CPU time between 3 s and 17 s of play."""
    w, h = size.split("x")
    ours = subprocess.Popen([play, "--window", "--size", size, clip], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    theirs = subprocess.Popen(MPV + [f"--geometry={w}x{h}", "--autofit-larger=100%x100%", clip],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(3)
    t0 = time.monotonic()
    c0 = (cpu_seconds(ours.pid), cpu_seconds(theirs.pid))
    time.sleep(14)
    t1 = time.monotonic()
    c1 = (cpu_seconds(ours.pid), cpu_seconds(theirs.pid))
    renderer = ""
    for p in (ours, theirs):
        p.wait(timeout=30)
    renderer = next((l for l in ours.stderr.read().splitlines() if "renderer" in l), "")
    wall = t1 - t0
    return (c1[0] - c0[0]) / wall, (c1[1] - c0[1]) / wall, renderer


print(f"1. CPU share of one core, 30 fps clip in a window of its size (Xvfb), both players at once")
print(f"{'clip':<10} {'lumora-play':>12} {'mpv x11':>9} {'ratio':>7}")
for size in ("640x360", "1280x720", "1920x1080"):
    a, b, renderer = side_by_side(size, os.path.join(media, f"clip_{size}_20s.mp4"))
    print(f"{size:<10} {a * 100:>11.1f}% {b * 100:>8.1f}% {a / b:>6.2f}x   [{renderer.strip()}]")
sys.stdout.flush()

print()
print("2. resident memory of lumora-play --window, 1280x720 clip, 125 s")
proc = subprocess.Popen([play, "--window", "--size", "1280x720",
                         os.path.join(media, "clip_1280x720_125s.mp4")], env=env,
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
start = time.monotonic()
samples = []
while proc.poll() is None:
    try:
        samples.append((time.monotonic() - start, rss_mb(proc.pid)))
    except FileNotFoundError:
        break
    time.sleep(1)
after5 = [m for t, m in samples if t >= 5]
if after5:
    print(f"   at 5 s {after5[0]:.1f} MB, highest after 5 s {max(after5):.1f} MB, "
          f"last {after5[-1]:.1f} MB after {samples[-1][0]:.0f} s; "
          f"growth after 5 s {max(after5) - after5[0]:.1f} MB")
sys.stdout.flush()


def first(args, event, program=None):
    out = subprocess.run([program or play, "--first-frame"] + args, env=env, capture_output=True,
                         text=True, timeout=30).stdout
    for line in out.splitlines():
        e = json.loads(line)
        if e["event"] == event:
            return e["t"]
        if e["event"] == "error":
            raise SystemExit(f"lumora-play failed: {e}")
    raise SystemExit(f"no {event} from lumora-play {args}")


print()
print(f"3. open to first frame, 1280x720 clip, median of {runs} runs (interleaved), seconds")
clip = os.path.join(media, "clip_1280x720_20s.mp4")
rows = {"decoded": [], "drawn": [], "drawn, 0.2": [], "baseline": []}
for _ in range(runs):
    rows["decoded"].append(first([clip], "first_frame"))
    rows["drawn"].append(first(["--window", clip], "drawn"))
    rows["drawn, 0.2"].append(first(["--window", "--null-audio-buffer", "0.2", clip], "drawn"))
    if baseline:
        rows["baseline"].append(first(["--window", clip], "first_frame", baseline))
m = {k: statistics.median(v) for k, v in rows.items() if v}
d = m["decoded"]
print(f"   decoded (headless)                            {d:.4f}")
print(f"   drawn on screen                               {m['drawn']:.4f}  "
      f"(goal at most {1.2 * d + 0.05:.4f})")
print(f"   drawn on screen, libmpv's null audio buffer   {m['drawn, 0.2']:.4f}  (0.2 s instead of 0.02 s)")
if "baseline" in m:
    print(f"   baseline build, rendered in a window          {m['baseline']:.4f}  ({baseline})")

xvfb.terminate()
xvfb.wait()
PY
