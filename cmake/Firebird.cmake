# Locates the Firebird client pieces the program ships in its client folder.
# On Debian they come from libfbclient2, firebird3.0-server-core and firebird3.0-utils.

find_path(FIREBIRD_INCLUDE_DIR firebird/Interface.h REQUIRED)

if(WIN32)
  set(_fb_client_name "fbclient.dll")
  set(_fb_gbak_name "gbak.exe")
else()
  set(_fb_client_name "libfbclient.so")
  set(_fb_gbak_name "gbak")
endif()

find_file(FIREBIRD_CLIENT_LIBRARY NAMES libfbclient.so.2 libfbclient.so fbclient.dll
  PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} REQUIRED)
find_program(FIREBIRD_GBAK NAMES gbak REQUIRED)
find_path(FIREBIRD_ROOT firebird.msg
  PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/firebird/3.0 /usr/lib/firebird/3.0 /opt/firebird
  REQUIRED NO_DEFAULT_PATH)
find_file(FIREBIRD_ENGINE_PLUGIN NAMES libEngine12.so Engine12.dll
  PATHS "${FIREBIRD_ROOT}/plugins" REQUIRED NO_DEFAULT_PATH)

# Makes <dir> a Firebird root that runs the embedded engine in SuperClassic mode:
# links to the system's client library, gbak, plugins, intl and messages, plus a
# firebird.conf of our own.
function(brisvane_layout_client_folder dir)
  file(MAKE_DIRECTORY "${dir}")
  foreach(pair
      "${FIREBIRD_CLIENT_LIBRARY}|${_fb_client_name}"
      "${FIREBIRD_GBAK}|${_fb_gbak_name}"
      "${FIREBIRD_ROOT}/plugins|plugins"
      "${FIREBIRD_ROOT}/intl|intl"
      "${FIREBIRD_ROOT}/firebird.msg|firebird.msg"
      "${FIREBIRD_ROOT}/plugins.conf|plugins.conf")
    string(REPLACE "|" ";" parts "${pair}")
    list(GET parts 0 target)
    list(GET parts 1 name)
    if(NOT EXISTS "${dir}/${name}" AND NOT IS_SYMLINK "${dir}/${name}")
      file(CREATE_LINK "${target}" "${dir}/${name}" SYMBOLIC)
    endif()
  endforeach()
  configure_file("${PROJECT_SOURCE_DIR}/packaging/firebird.conf" "${dir}/firebird.conf" COPYONLY)
endfunction()
