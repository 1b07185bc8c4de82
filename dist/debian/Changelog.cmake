# Reads a Debian changelog's first entry, the latest release:
#   qen_read_release(<changelog> <version variable> <date variable>)
# sets the version it names and its date as YYYY-MM-DD; a changelog that does not begin with a
# complete entry stops the configuration.
function(qen_read_release changelog versionVariable dateVariable)
  file(READ ${changelog} text)
  if(NOT text MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\)")
    message(FATAL_ERROR "${changelog} does not begin with an entry \"PACKAGE (VERSION) ...\"")
  endif()
  set(version ${CMAKE_MATCH_1})
  # The entry's last line: " -- NAME <ADDRESS>  Sun, 13 Dec 2026 00:00:00 +0000".
  if(NOT text MATCHES "\n -- [^\n]+  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "${changelog}: the first entry does not end in a line "
                        "\" -- NAME <ADDRESS>  Sun, 13 Dec 2026 00:00:00 +0000\"")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(monthName ${CMAKE_MATCH_2})
  set(year ${CMAKE_MATCH_3})
  set(monthNames Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND monthNames ${monthName} month)
  if(month LESS 0)
    message(FATAL_ERROR "${changelog}: the first entry's date has no month \"${monthName}\"")
  endif()
  math(EXPR month "${month} + 1")
  string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
  string(REGEX REPLACE "^([0-9])$" "0\\1" day ${day})
  set(${versionVariable} ${version} PARENT_SCOPE)
  set(${dateVariable} ${year}-${month}-${day} PARENT_SCOPE)
endfunction()
