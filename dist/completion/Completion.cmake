# Writes a completion script of qenads-cli from its manual page's source (cmake -P, run by the
# build): -DAWK=<awk> -DWRITER=<bash.awk or zsh.awk> -DSOURCE=<page.scd> -DOUTPUT=<script>

get_filename_component(folder "${CMAKE_SCRIPT_MODE_FILE}" DIRECTORY)
execute_process(COMMAND "${AWK}" -f "${folder}/options.awk" -f "${WRITER}" "${SOURCE}"
                OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE failed)
if(failed)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "${WRITER} could not write ${OUTPUT}")
endif()
