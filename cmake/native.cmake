# Native Linux build: the core's unit tests over the test double, and the
# driver of the end-to-end tests that run the Windows program under Wine.
# The fuzz configuration builds the fuzz targets instead (cmake/fuzz.cmake).
if(TOLVA_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
  return()
endif()

include(CTest)
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB_RECURSE UNIT_TEST_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/tests/support/*.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/*.cpp
  ${PROJECT_SOURCE_DIR}/tests/outcome/*.cpp
  ${PROJECT_SOURCE_DIR}/tests/package/*.cpp
  ${PROJECT_SOURCE_DIR}/tests/apply/*.cpp
  ${PROJECT_SOURCE_DIR}/tests/app/*.cpp)
add_executable(unit_tests ${UNIT_TEST_SOURCES})
# The double hashes with the host's libcrypto (Debian's libssl-dev).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(unit_tests PRIVATE tolva_core GTest::gtest GTest::gtest_main OpenSSL::Crypto)
target_include_directories(unit_tests PRIVATE ${PROJECT_SOURCE_DIR})
# The exit-code test reads README.md and the Ansible role from the sources.
target_compile_definitions(unit_tests PRIVATE TOLVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(unit_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)

if(EXISTS ${PROJECT_SOURCE_DIR}/tests/e2e/CMakeLists.txt)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/e2e ${CMAKE_BINARY_DIR}/e2e)
endif()

# The patch authoring kit's tests: its commands run in-process over the
# portable host platform (not the test double), on real temporary files.
if(TARGET tlvkit_commands)
  file(GLOB TOOL_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/tools/*.cpp)
  add_executable(tool_tests ${TOOL_TEST_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/cp932.cpp)
  target_link_libraries(tool_tests PRIVATE tlvkit_commands GTest::gtest GTest::gtest_main)
  gtest_discover_tests(tool_tests DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)
endif()

# The codec's benchmark, when Google Benchmark is installed (scripts/bench.sh runs it).
if(EXISTS ${PROJECT_SOURCE_DIR}/bench/CMakeLists.txt)
  add_subdirectory(${PROJECT_SOURCE_DIR}/bench ${CMAKE_BINARY_DIR}/bench-build)
endif()
