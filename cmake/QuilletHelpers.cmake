# A logic library is every .cpp directly inside one folder of src/ (its ui/
# sub-folder is built into quillet_ui instead). An empty folder still yields
# a library so that dependants link while the folder is being filled.
function(quillet_logic_library name folder)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
  if(NOT _srcs)
    set(_stub ${CMAKE_BINARY_DIR}/stubs/${name}_empty.cpp)
    file(WRITE ${_stub} "// no sources yet\n")
    set(_srcs ${_stub})
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN} PRIVATE quillet_warnings)
endfunction()

# One GoogleTest program per test folder; each test becomes its own ctest entry.
function(quillet_gtest name folder)
  file(GLOB _srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_link_libraries(${name} PRIVATE quillet_testsupport GTest::gtest GTest::gmock GTest::gtest_main ${ARGN})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES LABELS ${folder} TIMEOUT 300)
endfunction()

# Every tst_*.cpp under tests/<folder>/ui is a Qt Test program of its own.
function(quillet_qtests folder)
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/tst_*.cpp)
  foreach(_t IN LISTS _tests)
    get_filename_component(_n ${_t} NAME_WE)
    add_executable(${_n} ${_t})
    set_target_properties(${_n} PROPERTIES AUTOMOC ON)
    target_link_libraries(${_n} PRIVATE quillet_app quillet_ui quillet_testsupport Qt6::Test)
    # some window tests start the program itself
    target_compile_definitions(${_n} PRIVATE QUILLET_BINARY="$<TARGET_FILE:quillet>")
    add_dependencies(${_n} quillet)
    add_test(NAME ${_n} COMMAND ${_n})
    set_tests_properties(${_n} PROPERTIES LABELS ui TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLET_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endforeach()
endfunction()
