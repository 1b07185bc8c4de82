# The resources of a Windows program: the version resource, with file and product version from the
# project's version (the window caption and the about box read it back from there), and the
# program manifest (platform/win32/program.manifest). Nothing happens on other platforms.
#
#   qen_add_version_resource(<target> DESCRIPTION <text> [ICON <file.ico>])
#
# The icon becomes IDI_ICON1, the resource that Windows shows for the program file and that Qt
# gives the program's windows and task-bar button.

if(WIN32)
  enable_language(RC)
endif()

set(QEN_VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/../platform/win32/version.rc.in)
set(QEN_PROGRAM_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/../platform/win32/program.manifest)

function(qen_add_version_resource target)
  if(NOT WIN32)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 QEN_RC "" "DESCRIPTION;ICON" "")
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
  cmake_path(ABSOLUTE_PATH QEN_PROGRAM_MANIFEST NORMALIZE OUTPUT_VARIABLE QEN_RC_MANIFEST)
  set(QEN_RC_ICON_LINE "")
  set(dependencies ${QEN_RC_MANIFEST})
  if(QEN_RC_ICON)
    cmake_path(ABSOLUTE_PATH QEN_RC_ICON NORMALIZE)
    set(QEN_RC_ICON_LINE "IDI_ICON1 ICON \"${QEN_RC_ICON}\"")
    list(APPEND dependencies ${QEN_RC_ICON})
  endif()
  set(resource ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${QEN_VERSION_RC_TEMPLATE} ${resource} @ONLY)
  # The resource compiler reads the manifest and the icon itself; the build learns of them only
  # from here.
  set_source_files_properties(${resource} PROPERTIES OBJECT_DEPENDS "${dependencies}")
  target_sources(${target} PRIVATE ${resource})
  if(MSVC)
    # The manifest comes with the resource; the linker's own would be a second one.
    target_link_options(${target} PRIVATE /MANIFEST:NO)
  endif()
endfunction()
