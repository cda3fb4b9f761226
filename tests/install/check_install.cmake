# Installs a build into an empty prefix and checks that the program, its menu entry and
# its icons land where desktops look for them, under the names the menu entry uses, and
# that man shows the manual page in English and, asked for Chinese, in Chinese.
#
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch folder> -DBINDIR=bin -DDATADIR=share
#         -DMANDIR=share/man -DSOURCE_DIR=<source> -DMAN=<man> -P check_install.cmake
foreach(_var BUILD_DIR PREFIX BINDIR DATADIR MANDIR SOURCE_DIR MAN)
  if(NOT DEFINED ${_var})
    message(FATAL_ERROR "${_var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env --unset=DESTDIR
          "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE _result
  OUTPUT_VARIABLE _output
  ERROR_VARIABLE _output)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${_result}):\n${_output}")
endif()

set(_desktop "${PREFIX}/${DATADIR}/applications/org.velmora.Downloader.desktop")
if(NOT EXISTS "${_desktop}")
  message(FATAL_ERROR "no menu entry at ${_desktop}")
endif()

# The program and icon names come from the installed entry, so a renamed file on
# either side shows up here.
file(STRINGS "${_desktop}" _exec REGEX "^Exec=")
file(STRINGS "${_desktop}" _icon REGEX "^Icon=")
string(REGEX REPLACE "^Exec=([^ ]+).*$" "\\1" _exec "${_exec}")
string(REGEX REPLACE "^Icon=" "" _icon "${_icon}")
if(_exec STREQUAL "" OR _icon STREQUAL "")
  message(FATAL_ERROR "the menu entry lacks Exec= or Icon=")
endif()

set(_program "${PREFIX}/${BINDIR}/${_exec}")
if(NOT EXISTS "${_program}" OR IS_DIRECTORY "${_program}")
  message(FATAL_ERROR "no program at ${_program}")
endif()
file(SIZE "${_program}" _size)
if(_size EQUAL 0)
  message(FATAL_ERROR "the installed program ${_program} is empty")
endif()

set(_icons "${PREFIX}/${DATADIR}/icons/hicolor")
foreach(_pair "scalable/apps/${_icon}.svg" "64x64/apps/${_icon}.png")
  set(_installed "${_icons}/${_pair}")
  set(_source "${SOURCE_DIR}/data/icons/hicolor/${_pair}")
  if(NOT EXISTS "${_installed}")
    message(FATAL_ERROR "no icon at ${_installed}")
  endif()
  file(SHA256 "${_installed}" _got)
  file(SHA256 "${_source}" _want)
  if(NOT _got STREQUAL _want)
    message(FATAL_ERROR "${_installed} differs from ${_source}")
  endif()
endforeach()

# man as a reader runs it, on the installed pages alone: the first lines of each.
foreach(_case "C;VELMORA-DOWNLOADER(1);NAME;velmora-downloader - download one magazine issue"
              "zh_CN;VELMORA-DOWNLOADER(1);名称;velmora-downloader - 从 Velmora阅读 网站下载一期杂志")
  list(GET _case 0 _language)
  list(SUBLIST _case 1 -1 _expected)
  set(_choose -L ${_language})
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env --unset=LC_ALL --unset=LC_MESSAGES --unset=LANGUAGE --unset=MANOPT --unset=MAN_KEEP_FORMATTING
            LANG=C.UTF-8 "MANPATH=${PREFIX}/${MANDIR}" MANWIDTH=100 MANPAGER=cat PAGER=cat
            "${MAN}" ${_choose} velmora-downloader
    RESULT_VARIABLE _result OUTPUT_VARIABLE _page ERROR_VARIABLE _errors)
  # man justifies its lines with extra blanks.
  string(REGEX REPLACE "  +" " " _page "${_page}")
  if(NOT _result EQUAL 0)
    message(FATAL_ERROR "man -L ${_language} velmora-downloader ends with status ${_result}: ${_errors}")
  endif()
  foreach(_part IN LISTS _expected)
    string(FIND "${_page}" "${_part}" _at)
    if(_at LESS 0)
      string(SUBSTRING "${_page}" 0 400 _start)
      message(FATAL_ERROR "man -L ${_language} velmora-downloader does not show \"${_part}\":\n${_start}")
    endif()
  endforeach()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
