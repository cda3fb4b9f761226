# Builds the Debian package of a build with cpack and checks its control fields and its
# file list: the program, its menu entry, metainfo, icons, manual page, shell completion,
# copyright and changelog under /usr, nothing of the tests or the demo site, library
# dependencies found in the program, Qt's Wayland platform, and the desktop's proxy
# plugins recommended. Then lintian checks it against Debian's policy: no error and no
# warning, and in a hardened build (HARDENED=ON) no hardening tag.
#
#   cmake -DBUILD_DIR=<build> -DOUT=<scratch folder> -DCPACK=<cpack> -DDPKG_DEB=<dpkg-deb>
#         -DLINTIAN=<lintian> -DVERSION=<x.y> [-DHARDENED=ON] -P check_deb.cmake
foreach(_var BUILD_DIR OUT CPACK DPKG_DEB LINTIAN VERSION)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "${_var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${OUT}")
execute_process(
  COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${OUT}"
  WORKING_DIRECTORY "${BUILD_DIR}"
  RESULT_VARIABLE _result
  OUTPUT_VARIABLE _output
  ERROR_VARIABLE _output)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "cpack -G DEB failed (${_result}):\n${_output}")
endif()

file(GLOB _debs "${OUT}/velmora-downloader_${VERSION}_*.deb")
list(LENGTH _debs _count)
if(NOT _count EQUAL 1)
  file(GLOB _made "${OUT}/*.deb")
  message(FATAL_ERROR "expected one velmora-downloader_${VERSION}_<arch>.deb, cpack made: ${_made}")
endif()

function(field name out)
  execute_process(COMMAND "${DPKG_DEB}" -f "${_debs}" ${name}
    OUTPUT_VARIABLE _value OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -f ${name} failed")
  endif()
  set(${out} "${_value}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${DPKG_DEB}" -I "${_debs}" OUTPUT_VARIABLE _info)
field(Package _package)
field(Version _version)
field(Architecture _arch)
field(Section _section)
field(Depends _depends)
field(Recommends _recommends)
field(Description _description)
set(_problems "")
if(NOT _package STREQUAL "velmora-downloader")
  string(APPEND _problems "Package is '${_package}'\n")
endif()
if(NOT _version STREQUAL "${VERSION}")
  string(APPEND _problems "Version is '${_version}', not ${VERSION}\n")
endif()
if(_arch STREQUAL "" OR _arch STREQUAL "all")
  string(APPEND _problems "Architecture is '${_arch}': the program is a binary\n")
endif()
if(NOT _section STREQUAL "net")
  string(APPEND _problems "Section is '${_section}'\n")
endif()
if(_description STREQUAL "")
  string(APPEND _problems "no Description\n")
endif()
# Computed from the program: the libraries it links, with their Debian package names.
foreach(_library libc6 libstdc\\+\\+6 libqt6widgets6 libqt6core6 libcurl4 libturbojpeg0 libproxy1v5
                 qt6-wayland)
  if(NOT _depends MATCHES "(^|, )${_library}( |,|$)")
    string(APPEND _problems "Depends lacks ${_library}: '${_depends}'\n")
  endif()
endforeach()
foreach(_plugin libproxy1-plugin-gsettings libproxy1-plugin-kconfig)
  if(NOT _recommends MATCHES "(^|, )${_plugin}(,|$)")
    string(APPEND _problems "Recommends lacks ${_plugin}: '${_recommends}'\n")
  endif()
endforeach()

execute_process(COMMAND "${DPKG_DEB}" -c "${_debs}" OUTPUT_VARIABLE _listing RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed")
endif()
# "-rwxr-xr-x root/root 123 2026-12-12 10:00 ./usr/bin/velmora-downloader"
string(REGEX REPLACE "\n$" "" _listing "${_listing}")
string(REPLACE "\n" ";" _lines "${_listing}")
set(_files "")
foreach(_line IN LISTS _lines)
  if(NOT _line MATCHES "^(.)([^ ]+) +([^ ]+) +[0-9]+ +[^ ]+ +[^ ]+ +\\./(.*)$")
    string(APPEND _problems "unreadable line of the file list: ${_line}\n")
    continue()
  endif()
  set(_type "${CMAKE_MATCH_1}")
  set(_mode "${CMAKE_MATCH_2}")
  set(_owner "${CMAKE_MATCH_3}")
  set(_path "${CMAKE_MATCH_4}")
  if(NOT _owner STREQUAL "root/root")
    string(APPEND _problems "${_path} belongs to ${_owner}, not root/root\n")
  endif()
  if(_type STREQUAL "-")
    list(APPEND _files "${_path}")
    if(_path STREQUAL "usr/bin/velmora-downloader" AND NOT _mode STREQUAL "rwxr-xr-x")
      string(APPEND _problems "the program's mode is ${_mode}\n")
    endif()
  endif()
endforeach()
list(SORT _files)
set(_expected
  usr/bin/velmora-downloader
  usr/share/applications/org.velmora.Downloader.desktop
  usr/share/bash-completion/completions/velmora-downloader
  usr/share/doc/velmora-downloader/changelog.gz
  usr/share/doc/velmora-downloader/copyright
  usr/share/icons/hicolor/64x64/apps/org.velmora.Downloader.png
  usr/share/icons/hicolor/scalable/apps/org.velmora.Downloader.svg
  usr/share/man/man1/velmora-downloader.1.gz
  usr/share/man/zh_CN/man1/velmora-downloader.1.gz
  usr/share/metainfo/org.velmora.Downloader.metainfo.xml
  usr/share/zsh/vendor-completions/_velmora-downloader)
if(NOT _files STREQUAL _expected)
  string(REPLACE ";" "\n  " _got "${_files}")
  string(REPLACE ";" "\n  " _want "${_expected}")
  string(APPEND _problems "files in the package:\n  ${_got}\nexpected:\n  ${_want}\n")
endif()

if(_problems)
  message(FATAL_ERROR "${_problems}\ndpkg-deb -I:\n${_info}")
endif()

# Overrides, each with its reason, are in the package itself. Of the informational tags,
# those of a program built without hardening (hardening-no-bindnow, -fortify-functions,
# -relro, -pie) count as faults too, unless the build is a sanitizer's.
# lintian's temporary files (mldbm-elf-*, left behind by each run) go to a folder of the
# check's own, removed with it.
file(MAKE_DIRECTORY "${OUT}/tmp")
execute_process(COMMAND "${CMAKE_COMMAND}" -E env "TMPDIR=${OUT}/tmp"
                        "${LINTIAN}" -I --fail-on error,warning --tag-display-limit 0 "${_debs}"
  RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
if(NOT _result EQUAL 0 OR _output MATCHES "(^|\n)[EW]: "
   OR (HARDENED AND _output MATCHES "(^|\n)[EWI]: [^\n]* hardening-"))
  message(FATAL_ERROR "lintian finds fault with ${_debs} (${_result}):\n${_output}")
endif()
file(REMOVE_RECURSE "${OUT}")
