# Runs APP MODE with the temporary folder pointing at TEMP, which does not exist, so the run
# folder cannot be created: the run must end with status 1 and EXPECTED at the start of its
# standard error, and must leave nothing behind.
file(REMOVE_RECURSE "${TEMP}")
set(ENV{TMPDIR} "${TEMP}")
execute_process(COMMAND "${APP}" ${MODE}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1)
    message(FATAL_ERROR "expected exit status 1, got ${status}\nstdout: ${out}\nstderr: ${err}")
endif()
string(FIND "${err}" "${EXPECTED} ${TEMP}/" at)
if(at EQUAL -1)
    message(FATAL_ERROR "expected '${EXPECTED} ${TEMP}/...' on standard error, got:\n${err}")
endif()
if(EXISTS "${TEMP}")
    message(FATAL_ERROR "the failed run created ${TEMP}")
endif()
