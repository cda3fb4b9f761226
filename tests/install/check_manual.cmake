# The manual page renders without a warning and keeps up with --help: every option, exit
# status and environment variable that --help names is in the page too.
# Needs GROFF, PROGRAM (velmora-downloader) and PAGE (the manual page's source); for a page
# in another language EXIT_SECTION, its exit status section's heading (".SH 退出状态").
if(NOT DEFINED EXIT_SECTION)
  set(EXIT_SECTION ".SH EXIT STATUS")
endif()

execute_process(COMMAND ${GROFF} -k -man -Tutf8 -ww ${PAGE}
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff renders ${PAGE} with status ${result}:\n${warnings}")
endif()

# The options, statuses and variables are named alike in every language: --help in the
# C locale lists them.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LC_ALL --unset=LC_MESSAGES --unset=LANGUAGE LANG=C.UTF-8
                        ${PROGRAM} --help
  RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help ends with status ${result}: ${errors}")
endif()
file(READ ${PAGE} page)

string(FIND "${help}" "\nArguments:" arguments)
string(FIND "${help}" "\nExit status:" exitStatus)
string(FIND "${help}" "\nEnvironment:" environment)
if(arguments LESS 0 OR exitStatus LESS 0 OR environment LESS 0)
  message(FATAL_ERROR "--help lacks its Arguments, Exit status or Environment part:\n${help}")
endif()
string(SUBSTRING "${help}" 0 ${arguments} options)
math(EXPR length "${environment} - ${exitStatus}")
string(SUBSTRING "${help}" ${exitStatus} ${length} statuses)
string(SUBSTRING "${help}" ${environment} -1 variables)

set(missing "")
# In the page's source a dash is written \- .
string(REGEX MATCHALL "\n  (-[a-z], )?--[a-z][a-z-]*" optionLines "${options}")
foreach(line IN LISTS optionLines)
  string(REGEX MATCHALL "--?[a-z][a-z-]*" names "${line}")
  foreach(name IN LISTS names)
    # Followed by what ends a word, so that -h is not found in --help.
    string(REPLACE "-" "\\-" written "${name}")
    set(found FALSE)
    foreach(end " " "\n" "," "]")
      string(FIND "${page}" "${written}${end}" at)
      if(at GREATER_EQUAL 0)
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      list(APPEND missing "option ${name}")
    endif()
  endforeach()
endforeach()
if(NOT optionLines)
  message(FATAL_ERROR "no option found in --help:\n${help}")
endif()

string(REGEX MATCHALL "\n  [0-9]+ " statusLines "${statuses}")
string(FIND "${page}" "${EXIT_SECTION}\n" exitSection)
if(exitSection LESS 0)
  message(FATAL_ERROR "${PAGE} has no section \"${EXIT_SECTION}\"")
endif()
string(SUBSTRING "${page}" ${exitSection} -1 exitText)
foreach(line IN LISTS statusLines)
  string(STRIP "${line}" status)
  string(FIND "${exitText}" ".B ${status}\n" at)
  if(at LESS 0)
    list(APPEND missing "exit status ${status}")
  endif()
endforeach()

string(REGEX MATCHALL "\n  [A-Z_]+ " variableLines "${variables}")
foreach(line IN LISTS variableLines)
  string(STRIP "${line}" variable)
  string(FIND "${page}" ".B ${variable}\n" at)
  if(at LESS 0)
    list(APPEND missing "environment variable ${variable}")
  endif()
endforeach()

if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "${PAGE} does not name what --help names: ${missing}")
endif()
