# The Windows cross build runs its test programs under Wine: ctest and gtest_discover_tests start
# them through the wrapper made here (wine-run in the build folder), which also makes the Wine
# prefix on first use. Nothing happens in a native build or when an emulator is given.
if(NOT CMAKE_CROSSCOMPILING OR NOT WIN32 OR CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()

# The 64-bit loader itself: Debian's "wine" script asks for the 32-bit one first.
find_program(QEN_WINE NAMES wine64 wine PATHS /usr/lib/wine)
find_program(QEN_WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine)
if(NOT QEN_WINE OR NOT QEN_WINESERVER)
  message(WARNING "Wine not found: the Windows test programs are built but cannot run here")
  return()
endif()

set(QEN_WINE_DEFAULT_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
# Programs that share the MinGW C++ runtime find its DLLs in the compiler's folder.
set(QEN_WINE_PATH "")
if(QEN_MINGW_SHARED_RUNTIME)
  set(folders "")
  foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE path
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(folder "${path}" DIRECTORY)
    string(REPLACE "/" "\\" folder "Z:${folder}")
    list(APPEND folders "${folder}")
  endforeach()
  list(JOIN folders "\;" QEN_WINE_PATH)
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
# Listing a program's tests is left to ctest, so building needs no Wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
