# Writes OUT/lumora.1 from `lumora --help` and `--help-settings`, and
# OUT/settings.example.json: every address setting with its built-in default, the file an
# administrator copies to /etc/lumora/settings.json or ~/.config/lumora/settings.json.
# Usage: cmake -DLUMORA=path/to/lumora -DVERSION=x.y.z -DOUT=dir -P ManPage.cmake
foreach(var LUMORA VERSION OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ManPage.cmake needs -D${var}=...")
  endif()
endforeach()

function(run_lumora flag out_var)
  # EMULATOR: how to run a cross-built program (qemu-aarch64), empty for a native build.
  execute_process(COMMAND ${EMULATOR} ${LUMORA} ${flag} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${LUMORA} ${flag} failed: ${rc}")
  endif()
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()

# Text for roff: backslashes doubled, hyphens as minus signs, no control character first.
function(roff text out_var)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

run_lumora(--help help_lines)
run_lumora(--help-settings setting_lines)

set(options "")
foreach(line IN LISTS help_lines)
  if(line MATCHES "^  (--[a-z-]+)( [A-Z=]+)? +(.*)$")
    roff("${CMAKE_MATCH_1}" flag)
    roff("${CMAKE_MATCH_3}" help)
    set(value "")
    if(CMAKE_MATCH_2)
      string(STRIP "${CMAKE_MATCH_2}" value)
      set(value " \\fI${value}\\fR")
    endif()
    string(APPEND options ".TP\n\\fB${flag}\\fR${value}\n${help}\n")
  endif()
endforeach()
if(options STREQUAL "")
  message(FATAL_ERROR "no options found in the output of ${LUMORA} --help")
endif()

set(settings "")
set(example "")
foreach(line IN LISTS setting_lines)
  if(line MATCHES "^([A-Z0-9_]+) \\(([a-z]+)\\) default: (.*)  (.*)$")
    set(name "${CMAKE_MATCH_1}")
    set(default "${CMAKE_MATCH_3}")
    roff("${name}" rname)
    roff("${default}" rdefault)
    roff("${CMAKE_MATCH_4}" rhelp)
    string(APPEND settings ".TP\n\\fB${rname}\\fR (${CMAKE_MATCH_2}, default ${rdefault})\n${rhelp}\n")
    if(name MATCHES "_URL$")
      if(NOT example STREQUAL "")
        string(APPEND example ",\n")
      endif()
      string(APPEND example "  \"${name}\": ${default}")
    endif()
  endif()
endforeach()

string(TIMESTAMP date "%Y-%m-%d" UTC)
file(WRITE ${OUT}/lumora.1 ".TH LUMORA 1 \"${date}\" \"lumora ${VERSION}\" \"User Commands\"
.SH NAME
lumora \\- songs and rhymes video app for children
.SH SYNOPSIS
.B lumora
[\\fIOPTIONS\\fR]
.SH DESCRIPTION
A child browses groups of short videos, plays them streamed or from a download cache,
steps through a group on a filmstrip and marks favourites. A parent reaches settings,
rating, privacy and more apps through buttons that act only after a two\\-second hold.
.SH OPTIONS
${options}.SH SETTINGS
Every address, id and time\\-out is a named setting with a built\\-in default. Settings
are read, each later source winning, from
.IR /etc/lumora/settings.json ,
then the user's
.IR settings.json
in the config directory, then the file of \\fB\\-\\-settings\\fR, then each \\fB\\-\\-set\\fR.
A settings file is one JSON object of name to value; an unknown name or a value of the
wrong type stops the start with one line and exit status 2.
${settings}.SH FILES
.TP
.I /etc/lumora/settings.json
settings for every user of the machine
.TP
.I $XDG_CONFIG_HOME/lumora/
the config directory (default \\fI~/.config/lumora/\\fR): the preference store, the user's
\\fIsettings.json\\fR and the files of the remote services
.TP
.I $XDG_DATA_HOME/lumora/
the data directory (default \\fI~/.local/share/lumora/\\fR): the catalogue, the download
cache and the save file
.TP
.I /usr/share/lumora/sample-library/
the sample library that \\fB\\-\\-demo\\fR serves on loopback; the demo keeps its own state in
\\fIdemo\\fR folders inside the data and config directories
.TP
.I /usr/share/doc/lumora/settings.example.json
the address settings with their defaults, to copy and edit
.SH EXIT STATUS
0 after a clean quit; 2 on a bad option, setting or input script; non\\-zero after any other failure.
")
file(WRITE ${OUT}/settings.example.json "{\n${example}\n}\n")
