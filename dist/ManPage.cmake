# Turns the manual page's scdoc source into the installed page (cmake -P, run by the build):
#   -DSCDOC=<scdoc> -DSOURCE=<page.scd> -DDATE=<YYYY-MM-DD> -DOUTPUT=<page.1.gz>
# It leaves the uncompressed page beside the compressed one, for `man -l` while working on it.
# The page's date is the release's, not the day of the build (scdoc's), so that the same source
# gives the same page. scdoc switches hyphenation off, but the man macros switch it on again at
# .TH, and groff's English patterns break German words wrongly, so .nh follows .TH once more.

execute_process(COMMAND "${SCDOC}" INPUT_FILE "${SOURCE}" OUTPUT_VARIABLE page RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "scdoc rejected ${SOURCE}")
endif()
string(REGEX REPLACE "(\n\\.TH \"[^\"]*\" \"[^\"]*\" \")[^\"]*(\"[^\n]*\n)" "\\1${DATE}\\2.nh\n"
       page "${page}")
string(REGEX REPLACE "\\.gz$" "" roff "${OUTPUT}")
file(WRITE "${roff}" "${page}")
# -n: no name or time in the header, so the same page gives the same bytes.
execute_process(COMMAND gzip -9 -n -c "${roff}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip could not compress ${roff}")
endif()
