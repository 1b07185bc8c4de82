# The version resource of the Windows programs: file and product version from the project's
# version, so that the program shows the number it was built with (the window caption and the
# about box read it back from the resource). Nothing happens on other platforms.
#
#   qen_add_version_resource(<target> DESCRIPTION <text>)

if(WIN32)
  enable_language(RC)
endif()

set(QEN_VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../platform/win32/version.rc.in)

function(qen_add_version_resource target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 QEN_RC "" "DESCRIPTION" "")
  if(NOT QEN_RC_DESCRIPTION)
    set(QEN_RC_DESCRIPTION "${PROJECT_NAME}")
  endif()
  foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      set(QEN_RC_${part} 0)
    else()
      set(QEN_RC_${part} ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  set(QEN_RC_FILE_NAME ${target}${CMAKE_EXECUTABLE_SUFFIX})
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${QEN_VERSION_RC_TEMPLATE} ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
endfunction()
