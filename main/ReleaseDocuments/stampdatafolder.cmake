# Copies the source resources into the build's data folder and writes the source revision into
# the licences document, so the shipped notice names the exact code it was built from: the
# checkout's revision, else the one a release archive carries in REVISION_FILE (git archive
# fills it in), else forty zeros, which release builds refuse in their self-check.
# Run as a script:
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DREPOSITORY=... [-DGIT=...] [-DREVISION_FILE=...] -P this
cmake_minimum_required(VERSION 3.25)

set(revision "0000000000000000000000000000000000000000")
if(REVISION_FILE AND EXISTS "${REVISION_FILE}")
    file(STRINGS "${REVISION_FILE}" carried LIMIT_COUNT 1)
    string(STRIP "${carried}" carried)
    string(LENGTH "${carried}" length)
    # In a checkout the file holds git's placeholder, which is no revision.
    if(length EQUAL 40 AND carried MATCHES "^[0-9a-f]+$")
        set(revision "${carried}")
    endif()
endif()
if(GIT)
    # Only a repository whose top level is this source tree names its revision; a source
    # tarball unpacked inside some other checkout must not borrow that checkout's revision.
    execute_process(COMMAND "${GIT}" -C "${REPOSITORY}" rev-parse --show-toplevel HEAD
        OUTPUT_VARIABLE answer RESULT_VARIABLE status
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REPLACE "\n" ";" answer "${answer}")
    list(LENGTH answer count)
    if(status EQUAL 0 AND count EQUAL 2)
        list(GET answer 0 toplevel)
        list(GET answer 1 head)
        file(REAL_PATH "${toplevel}" toplevel)
        file(REAL_PATH "${REPOSITORY}" wanted)
        string(LENGTH "${head}" length)
    endif()
    if(status EQUAL 0 AND count EQUAL 2 AND toplevel STREQUAL wanted AND length EQUAL 40
       AND head MATCHES "^[0-9a-f]+$")
        set(revision "${head}")
    endif()
endif()

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
file(GLOB resources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
foreach(name IN LISTS resources)
    if(IS_DIRECTORY "${SOURCE_DIR}/${name}")
        continue()
    endif()
    if(name STREQUAL "LICENCES.txt")
        file(READ "${SOURCE_DIR}/${name}" text)
        string(REGEX REPLACE "Source revision: [0-9a-f]+" "Source revision: ${revision}" text "${text}")
        set(existing "")
        if(EXISTS "${OUTPUT_DIR}/${name}")
            file(READ "${OUTPUT_DIR}/${name}" existing)
        endif()
        # Written only when it changed, so an unchanged tree rebuilds nothing.
        if(NOT existing STREQUAL text)
            file(WRITE "${OUTPUT_DIR}/${name}" "${text}")
        endif()
    else()
        file(COPY_FILE "${SOURCE_DIR}/${name}" "${OUTPUT_DIR}/${name}" ONLY_IF_DIFFERENT)
    endif()
endforeach()
