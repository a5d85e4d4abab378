# Shared build settings for every Lumerel target.

set(LUMEREL_WARNINGS -Wall -Wextra)
if(LUMEREL_WERROR)
  list(APPEND LUMEREL_WARNINGS -Werror)
endif()

# Pixel results must be identical on every machine and at every optimisation level:
# no fused multiply-add contraction, never fast-math.
set(LUMEREL_FP_FLAGS -ffp-contract=off -fno-fast-math)

if(LUMEREL_SANITIZE)
  set(LUMEREL_SAN_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${LUMEREL_SAN_FLAGS})
  # The checked build exists to run the tests: light optimisation and line tables only (enough
  # for the sanitizers' stack traces) halve its compile time. Results are the same bytes at
  # every level (see the floating-point flags below).
  add_compile_options(-O1 -g1)
  add_link_options(-fsanitize=address,undefined)
endif()

add_compile_options(${LUMEREL_FP_FLAGS})

# lumerel_library(name [STATIC|SHARED] SOURCES ... LIBS ...)
# A library of one layer. Its public include root is the repository root, so headers are
# included as "platform/gr32/bitmap32.h".
function(lumerel_library name)
  cmake_parse_arguments(ARG "SHARED" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_SHARED)
    add_library(${name} SHARED ${ARG_SOURCES})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${LUMEREL_WARNINGS})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# lumerel_test(name [SCANNER] SOURCES ... LIBS ...)
# A GoogleTest executable registered with CTest. Every test runs with the offscreen Qt
# platform and its own temporary XDG folders, so no test touches the user's settings.
# SANE reads its configuration from tests/data/sane: no backend at all, so scanning finds
# no device, or with SCANNER only SANE's "test" backend and its virtual devices. No test
# ever reaches a real scanner or the network. (SANE keeps the folder it read first for the
# life of a process, so the choice is made per executable.)
function(lumerel_test name)
  cmake_parse_arguments(ARG "SCANNER" "" "SOURCES;LIBS" ${ARGN})
  if(ARG_SCANNER)
    set(sane_config ${CMAKE_SOURCE_DIR}/tests/data/sane/test)
  else()
    set(sane_config ${CMAKE_SOURCE_DIR}/tests/data/sane/none)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # The test sources themselves are compiled without optimisation: a test spends its time
  # in the libraries, which keep theirs, and the macro-heavy test files compile about three
  # times faster this way.
  target_compile_options(${name} PRIVATE ${LUMEREL_WARNINGS} -O0)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    LUMEREL_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    LUMEREL_BIN_DIR="${LUMEREL_BIN_DIR}")
  # The environment goes through an emulator command: a list given to the ENVIRONMENT
  # property of discovered tests loses every entry after the first.
  # The offscreen platform's screen is a common laptop's (its default 800 x 600 is smaller
  # than the main window's minimum width).
  set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env
      QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_SOURCE_DIR}/tests/data/offscreen/laptop.json
      XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config
      XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data
      XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache
      SANE_CONFIG_DIR=${sane_config}
      ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
      UBSAN_OPTIONS=print_stacktrace=1)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()
