#!/usr/bin/env bash
# Open-to-first-frame of lumora-play against the mpv command, side by side in one run, for
# the same local clip and the same loopback HTTP stream; then the CPU share of one core
# that lumora-play takes while showing a 640x360, 30 fps clip in a window.
#
#   bench/first_frame.sh [BUILD_DIR] [RUNS]      (defaults: build/release, 10)
#
# Both players run headless with no sound (lumora-play's default; mpv --vo=null
# --ao=null) and the same libmpv settings. The time is taken inside each process, from
# the start of the load to the first frame: lumora-play prints it; for mpv it is read from
# its timed log, from its first timed line (the load of its only file begins there) to
# "playback restart complete",
# which is the event lumora-play's headless first frame comes from.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
runs=${2:-10}
play="$build/tools/lumora-play/lumora-play"
[[ -x "$play" ]] || play="$build/tools/lumora-play"
[[ -x "$play" ]] || { echo "first_frame: no lumora-play in $build (build it first)" >&2; exit 1; }
command -v mpv >/dev/null || { echo "first_frame: the mpv command is missing (scripts/setup)" >&2; exit 1; }

fixtures="$build/fixtures/media"
[[ -f "$fixtures/clip_6s.mp4" ]] || tests/support/make_media_fixtures.sh "$fixtures"

exec python3 - "$play" "$fixtures" "$runs" <<'PY'
import http.server, json, os, re, shutil, statistics, subprocess, sys, threading, time

play, fixtures, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
clip = os.path.abspath(os.path.join(fixtures, "clip_6s.mp4"))


class RangeHandler(http.server.BaseHTTPRequestHandler):
    """Serves the fixtures with byte ranges, as the content server does."""

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = os.path.join(fixtures, os.path.basename(self.path))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        size = os.path.getsize(path)
        start, end = 0, size - 1
        m = re.match(r"bytes=(\d*)-(\d*)", self.headers.get("Range", ""))
        if m and m.group(1):
            start = int(m.group(1))
            end = int(m.group(2)) if m.group(2) else size - 1
        end = min(end, size - 1)
        self.send_response(206 if m else 200)
        self.send_header("Content-Type", "video/mp4")
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(end - start + 1))
        if m:
            self.send_header("Content-Range", f"bytes {start}-{end}/{size}")
        self.end_headers()
        with open(path, "rb") as f:
            f.seek(start)
            left = end - start + 1
            try:
                while left > 0:
                    chunk = f.read(min(65536, left))
                    self.wfile.write(chunk)
                    left -= len(chunk)
            except (BrokenPipeError, ConnectionResetError):
                pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), RangeHandler)
threading.Thread(target=server.serve_forever, daemon=True).start()
stream = f"http://127.0.0.1:{server.server_address[1]}/clip_6s.mp4"


def lumora_first_frame(source):
    out = subprocess.run([play, "--first-frame", source], capture_output=True, text=True,
                         timeout=30).stdout
    for line in out.splitlines():
        event = json.loads(line)
        if event["event"] == "first_frame":
            return event["t"]
        if event["event"] == "error":
            raise SystemExit(f"lumora-play failed on {source}: {event}")
    raise SystemExit(f"lumora-play gave no first frame for {source}")


def mpv_first_frame(source):
    log = subprocess.run(
        ["mpv", "--no-config", "--load-scripts=no", "--ytdl=no", "--osc=no",
         "--load-stats-overlay=no", "--load-osd-console=no", "--load-auto-profiles=no",
         "--vo=null", "--ao=null",
         "--frames=1", "--msg-level=all=v", "--msg-time", source],
        capture_output=True, text=True, timeout=30).stdout
    opened = first = None
    for line in log.splitlines():
        m = re.match(r"\[\s*([\d.]+)\]", line)
        if not m:
            continue
        t = float(m.group(1))
        # mpv starts loading its first file right after its start-up; its first timed
        # line belongs to that load.
        if opened is None:
            opened = t
        if "playback restart complete" in line:
            first = t
            break
    if opened is None or first is None:
        raise SystemExit(f"mpv gave no first frame for {source}")
    return first - opened


print(f"open to first frame, median of {runs} runs, seconds (runs interleaved)")
print(f"{'source':<8} {'lumora-play':>12} {'mpv':>8} {'ratio':>7}")
for name, source in (("local", clip), ("stream", stream)):
    ours, theirs = [], []
    for _ in range(runs):
        ours.append(lumora_first_frame(source))
        theirs.append(mpv_first_frame(source))
    a, b = statistics.median(ours), statistics.median(theirs)
    print(f"{name:<8} {a:>12.4f} {b:>8.4f} {a / b:>6.2f}x")


def cpu_share(args, env):
    start = time.monotonic()
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True)
    err = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{args} failed: {err}")
    said = [l for l in err.splitlines() if "renderer" in l]
    return (usage.ru_utime + usage.ru_stime) / wall, wall, said[0] if said else ""


env = dict(os.environ)
window = [play, "--window", "--size", "640x360", clip]
where = f"the display {env.get('DISPLAY')}"
xvfb = None
if not env.get("DISPLAY"):
    if shutil.which("Xvfb"):
        # A display of our own, so that only lumora-play's own time is counted.
        display = f":{90 + os.getpid() % 100}"
        xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1)
        env["DISPLAY"] = display
        where = "Xvfb"
    else:
        env["SDL_VIDEODRIVER"] = "offscreen"
        where = "SDL's offscreen driver"
share, wall, renderer = cpu_share(window, env)
print(f"CPU share of one core, 640x360 30 fps clip in a window ({where}): "
      f"{share * 100:.1f} % over {wall:.1f} s  [{renderer}]")
share, wall, _ = cpu_share([play, clip], env)
print(f"CPU share of one core, same clip headless (decode only): {share * 100:.1f} % over {wall:.1f} s")
if xvfb:
    xvfb.terminate()
    xvfb.wait()
server.shutdown()
PY
