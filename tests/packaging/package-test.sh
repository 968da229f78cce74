#!/usr/bin/env bash
# Builds the Debian package of a build tree, checks what it holds and what it depends on,
# unpacks it into a temporary root (never system-wide) and runs the unpacked program:
# --version, then a headless run that reads its server addresses from the user's settings
# file, fetches the catalogue from the unpacked content server and keeps its files in the
# XDG directories; then `lumora --demo` on the packaged sample library with only HOME set.
# Usage: package-test.sh BUILD_DIR SAMPLE_LIBRARY
set -euo pipefail

build=$1
library=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-package-test.XXXXXX")
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  chmod -R u+w -- "$work" 2>/dev/null  # the unpacked library is made read-only below
  rm -rf -- "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The scene a tree dump was written in, or nothing.
active_scene() {
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["activeScene"])' "$1" 2>/dev/null || true
}

# --- Build the package (gzip: the fastest of CPack's compressions) ---
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" \
  -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
debs=("$work"/out/lumora_*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || { echo "FAIL: no single .deb in $work/out" >&2; exit 1; }
deb=${debs[0]}

# --- Contents and control fields ---
dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for path in ./usr/bin/lumora ./usr/bin/lumora-content-server ./usr/bin/lumora-fetch \
  ./usr/bin/lumora-play ./usr/bin/lumora-library ./usr/share/applications/lumora.desktop \
  ./usr/share/lumora/nginx/lumora.conf \
  ./usr/share/icons/hicolor/256x256/apps/lumora.png ./usr/share/man/man1/lumora.1.gz \
  ./usr/share/doc/lumora/settings.example.json ./usr/share/doc/lumora/copyright \
  ./usr/share/doc/lumora/changelog.gz ./etc/lumora/settings.json \
  ./usr/share/lumora/sample-library/videoData.json ./usr/share/locale/de/LC_MESSAGES/lumora.mo \
  ./usr/share/locale/pt_BR/LC_MESSAGES/lumora.mo; do
  grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done
# Nothing of the build tree (tests, benchmarks, static libraries, headers) goes in.
if grep -E '\.(a|h|cmake)$|tests_|_bench' "$work/contents"; then fail "build files in the package"; fi
# What demo and test runs of the build tree wrote into its library stays out.
if grep -E '/sample-library/analytics' "$work/contents"; then fail "received analytics in the package"; fi

[[ $(dpkg-deb -f "$deb" Package) == lumora ]] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for library_package in libsdl2-2.0-0 libmpv2 libcurl4 libsqlite3-0 fonts-comic-neue; do
  [[ "$depends" == *"$library_package"* ]] || fail "Depends lacks $library_package: $depends"
done
if [[ "$depends" == *-dev* ]]; then fail "Depends names a development package: $depends"; fi
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$work/conffiles"
grep -qxF /etc/lumora/settings.json "$work/conffiles" || fail "settings.json is not a conffile"

# Lintian, Debian's package checker, finds no error (its warnings are left to read).
if command -v lintian >/dev/null; then
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 || true
  if grep -E '^E: ' "$work/lintian.txt" >&2; then fail "lintian reports errors"; fi
else
  fail "lintian is not installed (scripts/setup installs it)"
fi

# --- The unpacked files ---
root="$work/root"
dpkg-deb -x "$deb" "$root"
# The changelog's newest entry is this version.
newest=$(gzip -dc "$root/usr/share/doc/lumora/changelog.gz" | head -n1)
[[ "$newest" == "lumora ($(dpkg-deb -f "$deb" Version))"* ]] ||
  fail "the changelog's newest entry is '$newest', not the package's version"
desktop="$root/usr/share/applications/lumora.desktop"
for line in "Type=Application" "Exec=lumora --my-library" "Icon=lumora" "Name=Lumora"; do
  grep -qxF "$line" "$desktop" || fail "desktop entry lacks $line"
done
# PNG signature, then the IHDR width and height (big-endian).
header=$(od -An -tx1 -N24 "$root/usr/share/icons/hicolor/256x256/apps/lumora.png" | tr -d ' \n')
[[ ${header:0:16} == 89504e470d0a1a0a ]] || fail "the icon is not a PNG"
[[ ${header:32:16} == 0000010000000100 ]] || fail "the icon is not 256 x 256: ${header:32:16}"
man=$(gzip -dc "$root/usr/share/man/man1/lumora.1.gz")
[[ "$man" == .TH\ LUMORA\ 1* ]] || fail "the man page has no title line"
# Every flag of --help has its entry.
while read -r flag; do
  grep -qF "\\fB${flag//-/\\-}\\fR" <<<"$man" || fail "the man page lacks $flag"
done < <("$root/usr/bin/lumora" --help | grep -oE '^  --[a-z-]+')
python3 -c 'import json,sys; json.load(open(sys.argv[1])); json.load(open(sys.argv[2]))' \
  "$root/etc/lumora/settings.json" "$root/usr/share/doc/lumora/settings.example.json" ||
  fail "a shipped settings file is not JSON"

# --- The unpacked program ---
version=$("$root/usr/bin/lumora" --version)
[[ "$version" =~ ^lumora\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$version'"

"$root/usr/bin/lumora-content-server" --root "$library" >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
base=""
for _ in $(seq 100); do
  base=$(grep -oE 'http://127\.0\.0\.1:[0-9]+' "$work/server.out" || true)
  [[ -n "$base" ]] && break
  sleep 0.1
done
[[ -n "$base" ]] || { cat "$work/server.err" >&2; echo "FAIL: the content server did not start" >&2; exit 1; }

# A fresh home: the XDG variables unset, so the program falls back to ~/.config and
# ~/.local/share as an installed program does for a new user.
home="$work/home"
mkdir -p "$home/.config/lumora"
cat >"$home/.config/lumora/settings.json" <<JSON
{
  "NETWORK_REACHABILITY": "reachable",
  "INTERNET_CHECK_URL": "$base/online.txt",
  "REMOTE_CONFIG_URL": "$base/config",
  "VIDEO_JSON_URL": "$base/videoData.json",
  "PROMO_URL": "$base/promo/MoreAppData.json",
  "CONTENT_CONFIG_URL": "$base/none",
  "PUSH_URL": "$base/push",
  "ANALYTICS_URL": "$base/analytics",
  "AD_SERVER_URL": "$base/ads"
}
JSON
status=0
(cd "$work" && env -i PATH=/usr/bin:/bin HOME="$home" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  "$root/usr/bin/lumora" --headless --virtual-clock --run-for 20 --dump-tree "$work/tree.json" \
  >"$work/app.out" 2>"$work/app.err") || status=$?
[[ $status -eq 0 ]] || { tail -n 20 "$work/app.err" >&2; fail "the headless run exited $status"; }
scene=$(active_scene "$work/tree.json")
[[ "$scene" == Video ]] || fail "the headless run ended in scene '$scene', not Video"
[[ -s "$home/.local/share/lumora/videoData.json" ]] ||
  fail "no catalogue in the XDG data directory: $(ls -R "$home" | head -20)"
ls "$home/.config/lumora" | grep -qvxF settings.json ||
  fail "nothing but settings.json in the XDG config directory"

# --- The installed demo ---
# It finds the packaged library beside the program (not the build tree's, since it does not
# run from there), writes only in the user's XDG folders and serves every request; with a
# German locale (not generated on this machine) it speaks German from the packaged
# translations.
library_dir="$root/usr/share/lumora/sample-library"
(cd "$library_dir" && find . -printf '%p %s %T@\n' | sort) >"$work/library.before"
chmod -R a-w "$library_dir"
demo_home="$work/demo-home"
mkdir -p "$demo_home"
status=0
(cd "$work" && env -i HOME="$demo_home" LANG=de_DE.UTF-8 "$root/usr/bin/lumora" --demo --headless --virtual-clock \
  --run-for 12 --set DEMO_PORT=0 --dump-tree "$work/demo-tree.json" \
  >"$work/demo.out" 2>"$work/demo.err") || status=$?
[[ $status -eq 0 ]] || { tail -n 20 "$work/demo.err" >&2; fail "the demo exited $status"; }
grep -qxF "demo: sample library in $library_dir" "$work/demo.err" ||
  fail "the demo did not serve the packaged library: $(grep -m1 'sample library' "$work/demo.err")"
scene=$(active_scene "$work/demo-tree.json")
[[ "$scene" == Video ]] || fail "the demo ended in scene '$scene', not Video"
grep -qF '"text": "Für Erwachsene"' "$work/demo-tree.json" ||
  fail "the installed demo does not speak German under LANG=de_DE.UTF-8"
answered=$(grep -oE 'answered [0-9]+ requests, [0-9]+ of them with an error' "$work/demo.err" || true)
[[ "$answered" =~ ^answered\ ([0-9]+)\ requests,\ 0\ of ]] && ((BASH_REMATCH[1] > 0)) ||
  fail "the demo's server: '${answered:-no count}' (some requests and no error expected)"
[[ -s "$demo_home/.local/share/lumora/demo/videoData.json" ]] ||
  fail "no demo catalogue in the XDG data folder: $(ls -R "$demo_home" | head -20)"
(cd "$library_dir" && find . -printf '%p %s %T@\n' | sort) >"$work/library.after"
diff "$work/library.before" "$work/library.after" >&2 || fail "the demo changed the packaged library"

# --- The desktop entry's run: no library yet, so the packaged sample library in place ---
my_home="$work/my-home"
mkdir -p "$my_home"
status=0
(cd "$work" && env -i HOME="$my_home" "$root/usr/bin/lumora" --my-library --headless --virtual-clock \
  --run-for 12 --set NETWORK_REACHABILITY=unreachable --dump-tree "$work/my-tree.json" \
  >"$work/my.out" 2>"$work/my.err") || status=$?
[[ $status -eq 0 ]] || { tail -n 20 "$work/my.err" >&2; fail "--my-library exited $status"; }
grep -qF "library: $library_dir (" "$work/my.err" ||
  fail "--my-library did not play the packaged library: $(head -3 "$work/my.err")"
scene=$(active_scene "$work/my-tree.json")
[[ "$scene" == Video ]] || fail "--my-library ended in scene '$scene', not Video"
(cd "$library_dir" && find . -printf '%p %s %T@\n' | sort) >"$work/library.after"
diff "$work/library.before" "$work/library.after" >&2 || fail "--my-library changed the packaged library"

# --- The nginx site parses, inside a minimal main configuration ---
if command -v nginx >/dev/null || [[ -x /usr/sbin/nginx ]]; then
  nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
  site="$work/nginx-site.conf"
  # Only the paths that need root are moved into the test's folder.
  sed -e "s|/var/log/nginx/|$work/|; s|/run/lumora-analytics.sock|$work/analytics.sock|g" \
    "$root/usr/share/lumora/nginx/lumora.conf" >"$site"
  cat >"$work/nginx.conf" <<NGINX
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events {}
http {
  include /etc/nginx/mime.types;
  access_log off;
  include $site;
}
NGINX
  "$nginx_bin" -t -q -c "$work/nginx.conf" -e "$work/nginx-error.log" 2>"$work/nginx-t.err" ||
    fail "the shipped nginx site does not parse: $(cat "$work/nginx-t.err")"
else
  fail "nginx is missing (scripts/setup installs it)"
fi

if ((failures > 0)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "package $(basename "$deb"): contents, control fields, the unpacked program and its demo are right"
