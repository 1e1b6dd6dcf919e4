# Common build rules: warnings, sanitizers, one static library per source folder.

add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-class-memaccess -Wno-stringop-truncation -Wno-format-truncation)
endif()

if(QUORL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Every program of the sanitizer build, wherever it is defined, reads the
  # leak suppressions of this tree (cmake/leak-suppressions.txt) on its own.
  set(QUORL_LEAK_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/leak-suppressions.txt)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/LeakCheck.cpp.in ${CMAKE_BINARY_DIR}/LeakCheck.cpp @ONLY)
  function(quorl_leak_check_programs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/LeakCheck.cpp)
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub ${subdirs})
      quorl_leak_check_programs(${sub})
    endforeach()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL quorl_leak_check_programs ${CMAKE_SOURCE_DIR})
endif()
if(QUORL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUORL_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Linking: lld when the machine has it; it links the large test programs and the
# fuzz targets several times faster than the default linker.
find_program(QUORL_LLD ld.lld)
if(QUORL_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# quorl_folder_sources(<var> <folder> <ext...>): the sources with those
# extensions in <folder> and its sub-folders, leaving out sub-folders that are
# CMake folders of their own.
function(quorl_folder_sources var folder)
  set(patterns)
  foreach(ext ${ARGN})
    list(APPEND patterns ${folder}/*.${ext})
  endforeach()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${patterns})
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${folder}/*/CMakeLists.txt)
  foreach(list ${lists})
    get_filename_component(sub ${list} DIRECTORY)
    list(FILTER found EXCLUDE REGEX "^${sub}/")
  endforeach()
  set(${var} ${found} PARENT_SCOPE)
endfunction()

# With clang (the sanitizer build) each library precompiles the standard headers
# its units include most: parsing them took about a second of each unit's time,
# and clang loads its header image in a fraction of that (a library's files still
# include what they use, so that the plain build, which has none, compiles them).
option(QUORL_LIB_PCH "Precompile the common standard headers for each library" OFF)
set(QUORL_LIB_PCH_HEADERS <cstdint> <cstddef> <cstdlib> <cstring> <cmath> <algorithm> <string> <string_view>
    <vector> <map> <set> <unordered_map> <unordered_set> <memory> <functional> <utility>)

# quorl_library(<target> DEPENDS <targets...>): a static library of every
# .cpp/.c file in the current source folder and its sub-folders (the rooms of
# a subsystem folder); a sub-folder with a CMakeLists.txt of its own is a
# library of its own and is left out.
function(quorl_library target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  quorl_folder_sources(sources ${CMAKE_CURRENT_SOURCE_DIR} cpp c)
  if(NOT sources)
    # A folder whose first sources are still to come.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  quorl_unity_groups(${target} ${CMAKE_CURRENT_SOURCE_DIR} ${sources})
  if(QUORL_LIB_PCH)
    target_precompile_headers(${target} PRIVATE ${QUORL_LIB_PCH_HEADERS})
  endif()
endfunction()

# quorl_unity_groups(<target> <folder> <sources...>): compiles the sources as
# unity groups of at most QUORL_UNITY_GROUP files of one sub-folder each, when
# QUORL_UNITY is on; groups stay small so that touching one file rebuilds only a
# few. A file that cannot share a unit (it defines macros the others must not
# see) says "// unity: alone" on a line of its own.
#
# Test translation units spend most of their time parsing the same headers
# (GoogleTest, Qt, the fixtures) and their sub-folders hold two or three files
# each, so a test program's groups take QUORL_TEST_UNITY_GROUP files from any of
# its sub-folders (quorl_test passes ACROSS_FOLDERS): test files therefore keep
# their file-local names distinct within the whole program.
#
# Libraries are grouped the same way. Their files keep file-local helpers of the
# same name (a Check, a kMaxObjects) in anonymous namespaces, which cannot share a
# unit: cmake/unity-alone.txt lists those files, each compiled on its own.
option(QUORL_UNITY "Compile libraries and test programs as unity groups of one sub-folder" OFF)
set(QUORL_UNITY_GROUP 8 CACHE STRING "Most files in one unity group")
set(QUORL_TEST_UNITY_GROUP 16 CACHE STRING "Most files in one unity group of a test program")
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/unity-alone.txt QUORL_UNITY_ALONE REGEX "^[^#]")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_LIST_DIR}/unity-alone.txt)
function(quorl_unity_groups target folder)
  cmake_parse_arguments(ARG "ACROSS_FOLDERS" "" "" ${ARGN})
  if(NOT QUORL_UNITY)
    return()
  endif()
  set(group_size ${QUORL_UNITY_GROUP})
  if(ARG_ACROSS_FOLDERS)
    set(group_size ${QUORL_TEST_UNITY_GROUP})
  endif()
  foreach(source ${ARG_UNPARSED_ARGUMENTS})
    file(STRINGS ${source} alone REGEX "^// unity: alone$")
    file(RELATIVE_PATH from_root ${PROJECT_SOURCE_DIR} ${source})
    if(from_root IN_LIST QUORL_UNITY_ALONE)
      set(alone ON)
    endif()
    if(alone)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      continue()
    endif()
    get_filename_component(dir ${source} DIRECTORY)
    file(RELATIVE_PATH rel ${folder} ${dir})
    string(MAKE_C_IDENTIFIER "g_${rel}" key)
    if(ARG_ACROSS_FOLDERS)
      set(key g)
    endif()
    if(NOT DEFINED count_${key})
      set(count_${key} 0)
      set(chunk_${key} 0)
    endif()
    if(count_${key} EQUAL group_size)
      set(count_${key} 0)
      math(EXPR chunk_${key} "${chunk_${key}} + 1")
    endif()
    math(EXPR count_${key} "${count_${key}} + 1")
    set_source_files_properties(${source} TARGET_DIRECTORY ${target}
      PROPERTIES UNITY_GROUP "${key}_${chunk_${key}}")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# quorl_test(<name> DEPENDS <targets...>): one GoogleTest executable of every
# .cpp file in the current folder and its sub-folders.
#
# The test run starts each program whole, its cases in the order they are
# written (or shuffled by the seed QUORL_TEST_SEED when it is set), split into
# QUORL_TEST_SHARDS shards that run side by side: starting a program costs far
# more than most cases, above all under the sanitizers. Those entries carry the
# label "whole". CTest also lists every case on its own (label "case") for
# `ctest -R`, each in a process of its own; `make test` leaves those out.
# The test main runs Qt offscreen and the fixtures are found from the source
# tree, so a test program needs no environment.
set(QUORL_TEST_SHARDS 4 CACHE STRING "Shards each test program runs in")
set(QUORL_TEST_SEED "" CACHE STRING "When set, the seed of a shuffled order for the whole test programs")
set(QUORL_TEST_CODE_FLAGS "" CACHE STRING "Extra compile options of the test programs' own code")
# Precompiled headers pay off with clang (the sanitizer build) only: gcc's large
# header images cost more system time to load than their parsing saved.
option(QUORL_TEST_PCH "Precompile GoogleTest and the common standard headers for each test program" OFF)
set(QUORL_TEST_PCH_HEADERS <gtest/gtest.h> <string> <vector> <cstring> <algorithm> <functional>
    <filesystem> <map> <set> <memory> <regex> <sstream>)
function(quorl_test name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  quorl_folder_sources(sources ${CMAKE_CURRENT_SOURCE_DIR} cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} quorl_test_main GTest::gtest)
  quorl_unity_groups(${name} ${CMAKE_CURRENT_SOURCE_DIR} ${sources} ACROSS_FOLDERS)
  # Test files share units across the whole program, where a file-local name
  # like `slots` must not meet Qt's keyword macros: the tests say Q_EMIT.
  target_compile_definitions(${name} PRIVATE QT_NO_KEYWORDS)
  # Test code is compiled for compile speed; the code under test keeps its
  # build's optimisation.
  target_compile_options(${name} PRIVATE ${QUORL_TEST_CODE_FLAGS})
  # The coverage counters of the fuzz build guide the fuzz targets through the
  # readers (the libraries keep them); a test program's own code needs none, and
  # compiles about a fifth faster without.
  if(QUORL_FUZZ)
    target_compile_options(${name} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
  # GoogleTest and the standard headers every test unit includes take longer to
  # parse than most units' own code: each test program parses them once.
  if(QUORL_TEST_PCH)
    target_precompile_headers(${name} PRIVATE ${QUORL_TEST_PCH_HEADERS})
  endif()
  set(order)
  if(NOT QUORL_TEST_SEED STREQUAL "")
    set(order --gtest_shuffle --gtest_random_seed=${QUORL_TEST_SEED})
  endif()
  math(EXPR last "${QUORL_TEST_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.whole.${shard}
             COMMAND ${CMAKE_COMMAND} -E env
                     GTEST_TOTAL_SHARDS=${QUORL_TEST_SHARDS} GTEST_SHARD_INDEX=${shard}
                     $<TARGET_FILE:${name}> ${order})
    set_tests_properties(${name}.whole.${shard} PROPERTIES LABELS whole TIMEOUT 1500)
  endforeach()
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 600 LABELS case)
endfunction()

# quorl_fuzz(<name> SOURCE <file> DEPENDS <targets...>): a libFuzzer target,
# and a short CTest run of it over its seed corpus tests/fuzz/corpus/<name>.
set(QUORL_FUZZ_PCH_HEADERS <QGuiApplication> <cstdint> <cstdlib> <cstring> <filesystem> <string>
    <vector> <map> <set> <algorithm> <functional>)
function(quorl_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPENDS" ${ARGN})
  if(NOT QUORL_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCE})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # Each target is one small unit that spends most of its time parsing the same
  # headers (Qt's application, the standard library): with QUORL_TEST_PCH they
  # share one precompiled header, made with the first target.
  if(QUORL_TEST_PCH)
    get_property(host GLOBAL PROPERTY QUORL_FUZZ_PCH_HOST)
    if(host)
      target_precompile_headers(${name} REUSE_FROM ${host})
    else()
      target_precompile_headers(${name} PRIVATE ${QUORL_FUZZ_PCH_HEADERS})
      set_property(GLOBAL PROPERTY QUORL_FUZZ_PCH_HOST ${name})
    endif()
  endif()
  set(corpus ${PROJECT_SOURCE_DIR}/tests/fuzz/corpus/${name})
  add_test(NAME ${name}_brief
           COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                   ${PROJECT_SOURCE_DIR}/scripts/run-fuzz.sh $<TARGET_FILE:${name}> ${corpus} 8)
  set_tests_properties(${name}_brief PROPERTIES LABELS fuzz TIMEOUT 120)
  set_property(GLOBAL APPEND PROPERTY QUORL_FUZZ_TARGETS ${name})
endfunction()

# quorl_grammar(<target> <grammar.y> <Prefix>): parse tables for YaccParse.
# At build time bison writes the grammar's automaton (--xml) and tools/lrpack
# packs it into <Prefix>Tables.h and <Prefix>Tables.cpp in the build folder,
# which are added to the target and its include path (see docs/parsers.md).
# Both run again only when the grammar or lrpack changes. Sets
# <Prefix>_GRAMMAR_XML to the automaton's path for tests that check the tables.
find_program(QUORL_BISON bison)
function(quorl_grammar target grammar prefix)
  if(NOT QUORL_BISON)
    message(FATAL_ERROR "quorl_grammar needs bison (scripts/setup.sh installs it)")
  endif()
  get_filename_component(grammar ${grammar} ABSOLUTE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_grammars)
  set(xml ${dir}/${prefix}.xml)
  set(header ${dir}/${prefix}Tables.h)
  set(source ${dir}/${prefix}Tables.cpp)
  add_custom_command(
    OUTPUT ${header} ${source} ${xml}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${QUORL_BISON} -Werror --xml=${xml} --output=/dev/null ${grammar}
    COMMAND $<TARGET_FILE:lrpack> ${grammar} ${xml} ${prefix} ${header} ${source}
    DEPENDS ${grammar} lrpack
    COMMENT "Packing the parse tables of ${prefix}"
    VERBATIM)
  target_sources(${target} PRIVATE ${header} ${source})
  target_include_directories(${target} PUBLIC ${dir})
  set(${prefix}_GRAMMAR_XML ${xml} PARENT_SCOPE)
endfunction()

# Files a program reads from its own folder (a help page, report formats):
# each is copied beside the program in the build, in the sub-folder it has in
# the program's source folder, as an installed program finds it.
#   quorl_ship_files(photoplotter Help/W_LAQuickRef.html)
function(quorl_ship_files program)
  set(outputs)
  foreach(file ${ARGN})
    get_filename_component(folder ${file} DIRECTORY)
    add_custom_command(
      OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${file}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${folder}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_CURRENT_SOURCE_DIR}/${file}
              ${CMAKE_CURRENT_BINARY_DIR}/${file}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${file}
      COMMENT "Placing ${file} beside the ${program}"
      VERBATIM)
    list(APPEND outputs ${CMAKE_CURRENT_BINARY_DIR}/${file})
  endforeach()
  add_custom_target(${program}_shipped DEPENDS ${outputs})
  add_dependencies(${program} ${program}_shipped)
endfunction()
