#!/usr/bin/env bash
# Makes the small real media files that the media and audio tests play with the real
# libraries: usage make_media_fixtures.sh OUTPUT_DIR. Writes into a scratch folder and
# renames it into place at the end, so a half-made set is never taken for a complete one.
set -euo pipefail

out=${1:?usage: make_media_fixtures.sh OUTPUT_DIR}
tmp="${out}.tmp.$$"
rm -rf "$tmp"
mkdir -p "$tmp"
trap 'rm -rf "$tmp"' EXIT

ff=(ffmpeg -hide_banner -loglevel error -nostdin -y)

# clip SECONDS NAME: H.264/AAC MP4, 640x360 at 30 fps, a colour pattern and a tone, with
# the index at the front so that it streams and seeks over HTTP.
clip() {
  "${ff[@]}" -f lavfi -i "testsrc2=size=640x360:rate=30:duration=$1" \
    -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$1" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 \
    -c:a aac -b:a 64k -shortest -movflags +faststart "$tmp/$2"
}
clip 2 clip_2s.mp4
clip 6 clip_6s.mp4
# Long enough that a place more than 10 s in is still before 90 % of it.
clip 14 clip_14s.mp4

# Two flat halves, red on the left and blue on the right, 320x180: pictures of it show
# where and how a frame was drawn.
"${ff[@]}" -f lavfi -i "color=c=red:size=160x180:rate=30:duration=3" \
  -f lavfi -i "color=c=blue:size=160x180:rate=30:duration=3" \
  -filter_complex "[0:v][1:v]hstack=inputs=2" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
  -g 30 -movflags +faststart "$tmp/halves_3s.mp4"

# Frames larger than a player allows by default (3840x2160, either way round): 4096 wide.
"${ff[@]}" -f lavfi -i "testsrc2=size=4096x2160:rate=30:duration=1" -c:v libx264 \
  -preset ultrafast -pix_fmt yuv420p -movflags +faststart "$tmp/oversize_4096x2160.mp4"
# Black, silent, 4 s, 640x360, with words from 1.5 s to 3.5 s: white caption pixels on it
# can only be the words.
"${ff[@]}" -f lavfi -i "color=c=black:size=640x360:rate=30:duration=4" -c:v libx264 \
  -preset ultrafast -pix_fmt yuv420p -g 30 -movflags +faststart "$tmp/black_4s.mp4"
cat >"$tmp/words.vtt" <<'VTT'
WEBVTT

00:00:01.500 --> 00:00:03.500
Twinkle, twinkle, little star
VTT

# A copy cut at half its size: the index is intact, the second half of the samples is not.
size=$(stat -c %s "$tmp/clip_6s.mp4")
head -c $((size / 2)) "$tmp/clip_6s.mp4" >"$tmp/truncated_6s.mp4"

# An MP4 signature followed by bytes that no demuxer can read.
{
  printf '\x00\x00\x00\x18ftypmp42\x00\x00\x00\x00mp42isom'
  head -c 65536 /dev/zero | tr '\0' '\132'
} >"$tmp/corrupt.mp4"

"${ff[@]}" -f lavfi -i "testsrc2=size=320x180:rate=1" -frames:v 1 "$tmp/thumb.png"
"${ff[@]}" -f lavfi -i "testsrc2=size=320x180:rate=1" -frames:v 1 -q:v 4 "$tmp/thumb.jpg"

"${ff[@]}" -f lavfi -i "sine=frequency=880:sample_rate=44100:duration=0.25" -c:a pcm_s16le "$tmp/click.wav"
"${ff[@]}" -f lavfi -i "sine=frequency=660:sample_rate=44100:duration=1" -c:a libmp3lame -b:a 96k "$tmp/tone_1s.mp3"
"${ff[@]}" -f lavfi -i "sine=frequency=550:sample_rate=44100:duration=1.5" -c:a libvorbis -q:a 2 "$tmp/tone_1500ms.ogg"

# A self-signed certificate for 127.0.0.1, for a loopback HTTPS server that a player must
# refuse unless told to trust exactly this certificate.
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=127.0.0.1" \
  -addext "subjectAltName=IP:127.0.0.1" -keyout "$tmp/loopback.key" -out "$tmp/loopback.crt" \
  2>/dev/null

rm -rf "$out"
mv "$tmp" "$out"
trap - EXIT
