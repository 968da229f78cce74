#!/usr/bin/env bash
# Prefetch throughput of lumora-fetch (the app's file cache) against curl, side by side in
# one run, over loopback, from two servers: a real nginx (what production looks like) and
# the project's content server. For each server:
#   (a) 8 files of 64 MB          (b) 200 files of 20 KB        (c) 2,000 files of 4 KB
#   (d) the 2,000 of (c) fetched by the cache at the app's 60 frames a second (real clock)
#   (f) the longest frame while (a) completes at 60 frames a second
# Each set is fetched RUNS times by each program into an empty folder (lumora-fetch into a
# fresh data directory, curl with --parallel --parallel-max 8); the script prints median
# wall times, their ratio and lumora-fetch's peak RSS (from wait4 of that process alone).
# Then, from the content server with --drop-after-bytes 8 MB: (e) one 64 MB video, the
# bytes the cache received against the file's size, and a curl "-C -" retry loop on the
# same fault for comparison.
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
nginx=$(command -v nginx || true)
[[ -n "$nginx" ]] || nginx=/usr/sbin/nginx
[[ -x "$nginx" ]] || { echo "fetch_compare: nginx is missing (run scripts/setup)" >&2; exit 1; }

exec python3 - "$fetch" "$server" "$nginx" "$runs" <<'PY'
import os, re, shutil, signal, socket, statistics, subprocess, sys, tempfile, time

fetch, server_bin, nginx_bin, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
work = tempfile.mkdtemp(prefix="fetch-compare-")
# nginx's workers drop to an unprivileged user when started as root: they must read it.
os.chmod(work, 0o755)
root = os.path.join(work, "root")
for folder in ("big", "small", "tiny", "drop"):
    os.makedirs(os.path.join(root, folder))

def fill(path, size):
    with open(path, "wb") as f:
        chunk = os.urandom(min(size, 1 << 20))
        left = size
        while left > 0:
            f.write(chunk[: min(left, len(chunk))])
            left -= len(chunk)

sets = {
    "a": ("8 x 64 MB", [f"big/clip_{i}.mp4" for i in range(8)], 64 << 20),
    "b": ("200 x 20 KB", [f"small/clip_{i:03}.mp4" for i in range(200)], 20 << 10),
    "c": ("2000 x 4 KB", [f"tiny/thumb_{i:04}.jpg" for i in range(2000)], 4 << 10),
}
for _, names, size in sets.values():
    for name in names:
        fill(os.path.join(root, name), size)
fill(os.path.join(root, "drop", "video.mp4"), 64 << 20)

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]

def start_content_server(extra=()):
    proc = subprocess.Popen([server_bin, "--root", root, "--port", "0", *extra],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = proc.stdout.readline().strip()
    if not line.startswith("listening on "):
        sys.exit("fetch_compare: the content server did not start: " + line)
    return proc, line[len("listening on "):]

def start_nginx():
    port = free_port()
    prefix = os.path.join(work, "nginx")
    os.makedirs(prefix, exist_ok=True)
    conf = os.path.join(prefix, "nginx.conf")
    with open(conf, "w") as f:
        f.write(f"""
worker_processes 2;
pid {prefix}/nginx.pid;
error_log {prefix}/error.log;
events {{ worker_connections 4096; }}
http {{
  access_log off;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  keepalive_requests 100000;
  client_body_temp_path {prefix}/body;
  proxy_temp_path {prefix}/proxy;
  fastcgi_temp_path {prefix}/fastcgi;
  uwsgi_temp_path {prefix}/uwsgi;
  scgi_temp_path {prefix}/scgi;
  types {{ video/mp4 mp4; image/jpeg jpg; }}
  server {{ listen 127.0.0.1:{port}; root {root}; }}
}}
""")
    proc = subprocess.Popen([nginx_bin, "-p", prefix, "-c", conf, "-g", "daemon off;"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    base = f"http://127.0.0.1:{port}"
    for _ in range(100):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.1):
                return proc, base
        except OSError:
            time.sleep(0.05)
    sys.exit("fetch_compare: nginx did not start: " + proc.stderr.read().decode())

def timed(args):
    start = time.monotonic()
    proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.monotonic() - start
    err = proc.stderr.read().decode()
    proc.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"fetch_compare: {args[0]} failed: {err}")
    return elapsed, usage.ru_maxrss / 1024.0, err  # MB

def stat(err, pattern):
    found = re.search(pattern, err)
    return float(found.group(1)) if found else float("nan")

def run_lumora(base, names, extra=()):
    out = os.path.join(work, "lumora")
    shutil.rmtree(out, ignore_errors=True)
    urls = [f"{base}/{n}" for n in names]
    result = timed([fetch, "--data-dir", out, "--set", "NETWORK_REACHABILITY=reachable",
                    "--stats", *extra] + urls)
    shutil.rmtree(out, ignore_errors=True)
    return result

def run_curl(base, names):
    out = os.path.join(work, "curl")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    config = os.path.join(work, "curl.conf")
    with open(config, "w") as f:
        for n in names:
            f.write(f'url = "{base}/{n}?p=0"\noutput = "{n.replace("/", "_")}"\n')
    result = timed(["curl", "--silent", "--fail", "--parallel", "--parallel-max", "8",
                    "--output-dir", out, "--config", config])
    shutil.rmtree(out, ignore_errors=True)
    return result

def compare(server_name, base):
    print(f"--- {server_name} ({base})")
    for key, (label, names, size) in sets.items():
        lumora, curl, rss = [], [], []
        for _ in range(runs):
            # Alternate so that neither program always meets a warmer page cache.
            t, m, _ = run_lumora(base, names)
            lumora.append(t)
            rss.append(m)
            curl.append(run_curl(base, names)[0])
        lm, cm = statistics.median(lumora), statistics.median(curl)
        total_mb = len(names) * size / (1 << 20)
        print(f"({key}) {label}: lumora-fetch median {lm:.3f} s ({total_mb / lm:.0f} MB/s), "
              f"curl median {cm:.3f} s ({total_mb / cm:.0f} MB/s), time ratio {lm / cm:.2f}x, "
              f"throughput ratio {cm / lm:.2f}x, lumora-fetch peak RSS {max(rss):.1f} MB",
              flush=True)
        if key == "c":
            paced = [run_lumora(base, names, ["--real-clock", "--frame-rate", "60"])[0]
                     for _ in range(runs)]
            pm = statistics.median(paced)
            print(f"(d) {label} at 60 frames a second: lumora-fetch median {pm:.3f} s, "
                  f"time ratio to curl {pm / cm:.2f}x", flush=True)
        if key == "a":
            longest = []
            for _ in range(runs):
                _, _, err = run_lumora(base, names, ["--real-clock", "--frame-rate", "60"])
                longest.append(stat(err, r"longest-ms ([0-9.]+)"))
            print(f"(f) {label} at 60 frames a second: longest frame median "
                  f"{statistics.median(longest):.1f} ms, worst {max(longest):.1f} ms", flush=True)

def dropped_connections():
    drop = 8 << 20
    size = 64 << 20
    proc, base = start_content_server(["--drop-after-bytes", f"/drop/*={drop}"])
    try:
        print(f"--- content server, connection dropped every 8 MB ({base})")
        received = []
        for _ in range(runs):
            _, _, err = run_lumora(base, ["drop/video.mp4"])
            received.append(stat(err, r"received ([0-9]+) bytes"))
        got = statistics.median(received)
        print(f"(e) 64 MB: lumora-fetch received {got / (1 << 20):.1f} MB, "
              f"{got / size:.3f}x the file's size", flush=True)
        out = os.path.join(work, "curl-resume")
        totals = []
        for _ in range(runs):
            shutil.rmtree(out, ignore_errors=True)
            os.makedirs(out)
            target = os.path.join(out, "video.mp4")
            total, attempts = 0, 0
            while attempts < 50:
                attempts += 1
                done = subprocess.run(["curl", "--silent", "-C", "-", "-o", target,
                                       "-w", "%{size_download}", f"{base}/drop/video.mp4"],
                                      capture_output=True, text=True)
                total += int(done.stdout or 0)
                if done.returncode == 0:
                    break
            if os.path.getsize(target) != size:
                sys.exit("fetch_compare: curl's retry loop did not complete the file")
            totals.append(total)
        ct = statistics.median(totals)
        print(f"(e) 64 MB: curl -C - retry loop received {ct / (1 << 20):.1f} MB, "
              f"{ct / size:.3f}x the file's size", flush=True)
    finally:
        proc.terminate()
        proc.wait()

servers = []
try:
    nginx_proc, nginx_base = start_nginx()
    servers.append(nginx_proc)
    content_proc, content_base = start_content_server()
    servers.append(content_proc)
    compare("nginx", nginx_base)
    compare("content server", content_base)
    dropped_connections()
finally:
    for proc in servers:
        proc.send_signal(signal.SIGTERM)
        proc.wait()
    shutil.rmtree(work, ignore_errors=True)
PY
