cmake_minimum_required(VERSION 3.25)
# The window's English catalog against the code. MODE=update collects the texts of the files in
# SOURCE_LIST into qenads_en.ts (new ones come in unfinished, gone ones leave). MODE=check fails
# when that would change the catalog, or when an entry is unfinished or untranslated.
set(ts ${CMAKE_CURRENT_LIST_DIR}/qenads_en.ts)
# No source locations: the catalog changes with the texts, not with every line moved.
set(options -I ${INCLUDE_DIR} -locations none -no-obsolete -no-ui-lines -source-language de -target-language en)

if(MODE STREQUAL "update")
  execute_process(COMMAND ${LUPDATE} -silent ${options} @${SOURCE_LIST} -ts ${ts} COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

set(problems "")
set(fresh ${WORK_DIR}/qenads_en-fresh.ts)
file(COPY_FILE ${ts} ${fresh})
execute_process(COMMAND ${LUPDATE} -silent ${options} @${SOURCE_LIST} -ts ${fresh} COMMAND_ERROR_IS_FATAL ANY)
file(READ ${ts} committed)
file(READ ${fresh} renewed)
if(NOT committed STREQUAL renewed)
  string(APPEND problems "ui/translations/qenads_en.ts is not what the code's texts make "
                         "(update-catalog renews it)\n")
endif()
foreach(catalog ${ts} ${fresh})
  file(STRINGS ${catalog} unfinished REGEX "type=\"(unfinished|vanished|obsolete)\"")
  if(unfinished)
    string(APPEND problems "${catalog}: entries without a finished translation:\n${unfinished}\n")
  endif()
  execute_process(COMMAND ${LRELEASE} ${catalog} -qm ${WORK_DIR}/qenads_en-check.qm
                  RESULT_VARIABLE failed OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(failed OR report MATCHES "untranslated|unfinished [1-9]")
    string(APPEND problems "${catalog}: ${report}")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
