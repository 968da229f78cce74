# Small real media files for the media and audio tests, made once per build directory by
# the ffmpeg command. Tests find them under LUMORA_MEDIA_FIXTURES.
find_program(FFMPEG_PROGRAM ffmpeg REQUIRED)
set(LUMORA_MEDIA_FIXTURES ${PROJECT_BINARY_DIR}/fixtures/media)
set(fixture_script ${CMAKE_CURRENT_LIST_DIR}/make_media_fixtures.sh)
add_custom_command(
  OUTPUT ${LUMORA_MEDIA_FIXTURES}/clip_6s.mp4
  COMMAND ${fixture_script} ${LUMORA_MEDIA_FIXTURES}
  DEPENDS ${fixture_script}
  COMMENT "Making media fixtures with ffmpeg"
  VERBATIM)
add_custom_target(lumora_media_fixtures ALL DEPENDS ${LUMORA_MEDIA_FIXTURES}/clip_6s.mp4)
