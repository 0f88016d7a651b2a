find_package(GTest REQUIRED)
include(GoogleTest)

# plotmere_add_test(NAME name SOURCES ... LIBS ... [QT])
# One GoogleTest executable per subsystem. QT tests get a QApplication-owning main and run
# on the offscreen platform, so they need no display.
function(plotmere_add_test)
    cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} plotmere_test_support plotmere_warnings)
    if(T_QT)
        target_link_libraries(${T_NAME} PRIVATE plotmere_qt_test_main Qt6::Widgets Qt6::Test)
    else()
        target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
    endif()
    set(env "QT_QPA_PLATFORM=offscreen"
            "XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/xdg-runtime"
            "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
            "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp"
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
            "PLOTMERE_DATA_DIR=${CMAKE_SOURCE_DIR}/resources")
    gtest_discover_tests(${T_NAME}
        DISCOVERY_TIMEOUT 60
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
