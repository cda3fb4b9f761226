# The users' guides keep up with --help: every option and every exit status --help lists
# is in each guide (README.md, README.zh_CN.md). Read from the program itself, so that a
# new option fails here until the guides describe it.
# Needs PROGRAM (velmora-downloader) and GUIDES (the guides' files, separated by "|").
#
# In a guide an option is written in backticks as the command line takes it (`--cbz`,
# `--first N`, `-o`), and an exit status is a row of a table ("| 2 | ...").

execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LC_ALL --unset=LC_MESSAGES --unset=LANGUAGE LANG=C.UTF-8
                        ${PROGRAM} --help
  RESULT_VARIABLE result OUTPUT_VARIABLE help ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help ends with status ${result}: ${errors}")
endif()
string(FIND "${help}" "\nArguments:" arguments)
string(FIND "${help}" "\nExit status:" exitStatus)
string(FIND "${help}" "\nEnvironment:" environment)
if(arguments LESS 0 OR exitStatus LESS 0 OR environment LESS 0)
  message(FATAL_ERROR "--help lacks its Arguments, Exit status or Environment part:\n${help}")
endif()
string(SUBSTRING "${help}" 0 ${arguments} options)
math(EXPR length "${environment} - ${exitStatus}")
string(SUBSTRING "${help}" ${exitStatus} ${length} statuses)

set(names "")
string(REGEX MATCHALL "\n  (-[a-z], )?--[a-z][a-z-]*" optionLines "${options}")
foreach(line IN LISTS optionLines)
  string(REGEX MATCHALL "--?[a-z][a-z-]*" lineNames "${line}")
  list(APPEND names ${lineNames})
endforeach()
string(REGEX MATCHALL "\n  [0-9]+ " statusLines "${statuses}")
if(NOT names OR NOT statusLines)
  message(FATAL_ERROR "no option or no exit status found in --help:\n${help}")
endif()

set(missing "")
string(REPLACE "|" ";" GUIDES "${GUIDES}")
foreach(guide IN LISTS GUIDES)
  file(READ "${guide}" text)
  get_filename_component(guideName "${guide}" NAME)
  foreach(name IN LISTS names)
    # `--first N`, `--cbz`, `-o`, `--config-location FILE | ...`: not `--cbzx`.
    set(found FALSE)
    foreach(end "`" " " ",")
      string(FIND "${text}" "`${name}${end}" at)
      if(at GREATER_EQUAL 0)
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      list(APPEND missing "${guideName}: option ${name}")
    endif()
  endforeach()
  foreach(line IN LISTS statusLines)
    string(STRIP "${line}" status)
    string(FIND "${text}" "\n| ${status} |" at)
    if(at LESS 0)
      list(APPEND missing "${guideName}: exit status ${status}")
    endif()
  endforeach()
endforeach()

if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "the guides do not describe what --help lists:\n  ${missing}")
endif()
