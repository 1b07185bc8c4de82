cmake_minimum_required(VERSION 3.25)
# The catalog against the code. MODE=check fails when qenads.pot is not what the code's texts
# make, or en.po has an entry that is untranslated, fuzzy or obsolete, or lacks one of the code's
# texts. MODE=update rewrites qenads.pot from the code and merges it into en.po.
set(pot ${SOURCE_DIR}/po/qenads.pot)
set(po ${SOURCE_DIR}/po/en.po)
set(freshPot ${WORK_DIR}/qenads-fresh.pot)

execute_process(
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword= --keyword=translated
          --keyword=formatted:1 --keyword=sourceText --add-location=file --sort-output
          --package-name=qenads -o ${freshPot} --files-from=${SOURCE_LIST}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE failed ERROR_VARIABLE warnings)
if(failed)
  message(FATAL_ERROR "xgettext failed: ${warnings}")
endif()

# The creation date is the only line that changes from run to run.
function(read_template path result)
  file(READ ${path} text)
  string(REGEX REPLACE "\"POT-Creation-Date: [^\n]*\n" "" text "${text}")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

if(MODE STREQUAL "update")
  file(COPY_FILE ${freshPot} ${pot})
  execute_process(COMMAND ${MSGMERGE} --quiet --update --backup=none --no-fuzzy-matching ${po} ${pot}
                  COMMAND_ERROR_IS_FATAL ANY)
  return()
endif()

set(problems "")
read_template(${pot} committed)
read_template(${freshPot} fresh)
if(NOT committed STREQUAL fresh)
  string(APPEND problems "po/qenads.pot is not what the code's texts make (update-catalog renews it)\n")
endif()

# Merged with the code's texts, en.po must come out complete: a text missing from it shows as
# untranslated, one the code no longer has as obsolete.
foreach(source po merged)
  if(source STREQUAL "merged")
    set(file ${WORK_DIR}/en-merged.po)
    execute_process(COMMAND ${MSGMERGE} --quiet --no-fuzzy-matching -o ${file} ${po} ${freshPot}
                    COMMAND_ERROR_IS_FATAL ANY)
  else()
    set(file ${po})
  endif()
  execute_process(COMMAND ${MSGFMT} --check --statistics -o ${WORK_DIR}/en-check.mo ${file}
                  RESULT_VARIABLE failed ERROR_VARIABLE statistics)
  if(failed OR statistics MATCHES "fuzzy|untranslated")
    string(APPEND problems "${file}: ${statistics}")
  endif()
  file(STRINGS ${file} obsolete REGEX "^#~")
  if(obsolete)
    string(APPEND problems "${file}: obsolete entries: ${obsolete}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "The English catalog is not complete:\n${problems}")
endif()
message(STATUS "The English catalog is complete: ${statistics}")
