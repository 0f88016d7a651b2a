# Runs APP in each of MODES with its own empty data and settings folders under WORK: every run
# must pass, and none may remember a scan, not even by making the history folder.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data" "${WORK}/config")
set(ENV{XDG_DATA_HOME} "${WORK}/data")
set(ENV{XDG_CONFIG_HOME} "${WORK}/config")
foreach(mode IN LISTS MODES)
    execute_process(COMMAND "${APP}" ${mode}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${mode}: exit status ${status}\nstdout: ${out}\nstderr: ${err}")
    endif()
    if(EXISTS "${WORK}/data/plotmere")
        message(FATAL_ERROR "${mode} made ${WORK}/data/plotmere")
    endif()
endforeach()
file(REMOVE_RECURSE "${WORK}")
