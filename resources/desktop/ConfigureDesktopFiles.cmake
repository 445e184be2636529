# Writes the desktop entry, the D-Bus service file and the AppStream metadata
# from the build's identity. Included by this folder's CMakeLists.txt, and run
# as a script by the tests to try other settings:
#
#   cmake -DKORVANE_APPLICATION_IDENTIFIER=app.korvane.Korvane
#         -DKORVANE_HELPER_IDENTIFIER=app.korvane.Korvane.helper
#         -DKORVANE_INSTALLED_APPLICATION=/usr/bin/Korvane -DKORVANE_VERSION=1.2.3
#         [-DKORVANE_RELEASE_DATE=YYYY-MM-DD] [-DKORVANE_SCREENSHOTS_URL=https://...]
#         -DKORVANE_DESKTOP_OUTPUT=<folder> -P ConfigureDesktopFiles.cmake
#
# An empty release date is the day of configuring (SOURCE_DATE_EPOCH, when set,
# fixes it for reproducible builds). Settings that would not give valid files
# stop the configuration with the reason.

set(korvane_desktop_source ${CMAKE_CURRENT_LIST_DIR})

foreach(setting KORVANE_APPLICATION_IDENTIFIER KORVANE_HELPER_IDENTIFIER
    KORVANE_INSTALLED_APPLICATION KORVANE_VERSION KORVANE_DESKTOP_OUTPUT)
  if("${${setting}}" STREQUAL "")
    message(FATAL_ERROR "The desktop files need ${setting}")
  endif()
endforeach()

# A D-Bus well-known name of at least two elements, which is also what the
# desktop entry's file name must be for D-Bus activation. Without "-", which
# an object path cannot hold and AppStream advises against.
if(NOT KORVANE_APPLICATION_IDENTIFIER MATCHES "^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)+$")
  message(FATAL_ERROR "The application identifier \"${KORVANE_APPLICATION_IDENTIFIER}\" is not a "
    "D-Bus name of letters, digits and _, in at least two parts separated by dots")
endif()
if(NOT KORVANE_INSTALLED_APPLICATION MATCHES "^/[^ \t\n\"'\\\\%]+$")
  message(FATAL_ERROR "The installed application's path \"${KORVANE_INSTALLED_APPLICATION}\" "
    "must be absolute, without spaces, quotes, backslashes or per cent signs")
endif()
if(NOT KORVANE_VERSION MATCHES "^[0-9]+(\\.[0-9]+)*$")
  message(FATAL_ERROR "The version \"${KORVANE_VERSION}\" is not numbers separated by dots")
endif()

# The object that serves org.freedesktop.Application: the identifier with
# dots as slashes.
string(REPLACE "." "/" KORVANE_APPLICATION_OBJECT_PATH "/${KORVANE_APPLICATION_IDENTIFIER}")

if("${KORVANE_RELEASE_DATE}" STREQUAL "")
  string(TIMESTAMP KORVANE_RELEASE_DATE "%Y-%m-%d" UTC)
elseif(NOT KORVANE_RELEASE_DATE MATCHES "^[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9]$")
  message(FATAL_ERROR "The release date \"${KORVANE_RELEASE_DATE}\" is not YYYY-MM-DD")
endif()

# The screenshots, which the build writes with scripts/screenshots.sh, are
# named only when the build says where they are published.
set(KORVANE_METAINFO_SCREENSHOTS "")
if(NOT "${KORVANE_SCREENSHOTS_URL}" STREQUAL "")
  if(NOT KORVANE_SCREENSHOTS_URL MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~/+-]*)?$")
    message(FATAL_ERROR "The screenshots' address \"${KORVANE_SCREENSHOTS_URL}\" is not an https "
      "address of letters, digits and . _ ~ / + -")
  endif()
  string(REGEX REPLACE "/+$" "" screenshots "${KORVANE_SCREENSHOTS_URL}")
  set(pictures
    "main-standard-home.png|What uses your storage, and what changed since the last scan"
    "main-standard-what-changed.png|The timeline of what grew and what shrank"
    "main-standard-clean-up.png|A clean-up plan that says what each item is before it goes"
    "main-standard-explore.png|Exploring the folders of your disk by size")
  set(kind "default")
  set(KORVANE_METAINFO_SCREENSHOTS "  <screenshots>\n")
  foreach(picture IN LISTS pictures)
    string(REPLACE "|" ";" picture "${picture}")
    list(GET picture 0 file)
    list(GET picture 1 caption)
    string(APPEND KORVANE_METAINFO_SCREENSHOTS
      "    <screenshot type=\"${kind}\">\n"
      "      <caption>${caption}</caption>\n"
      "      <image type=\"source\">${screenshots}/${file}</image>\n"
      "    </screenshot>\n")
    set(kind "extra")
  endforeach()
  string(APPEND KORVANE_METAINFO_SCREENSHOTS "  </screenshots>\n")
endif()

file(MAKE_DIRECTORY "${KORVANE_DESKTOP_OUTPUT}")
configure_file(${korvane_desktop_source}/app.korvane.Korvane.desktop.in
  ${KORVANE_DESKTOP_OUTPUT}/${KORVANE_APPLICATION_IDENTIFIER}.desktop @ONLY)
configure_file(${korvane_desktop_source}/app.korvane.Korvane.service.in
  ${KORVANE_DESKTOP_OUTPUT}/${KORVANE_APPLICATION_IDENTIFIER}.service @ONLY)
configure_file(${korvane_desktop_source}/app.korvane.Korvane.metainfo.xml.in
  ${KORVANE_DESKTOP_OUTPUT}/${KORVANE_APPLICATION_IDENTIFIER}.metainfo.xml @ONLY)
