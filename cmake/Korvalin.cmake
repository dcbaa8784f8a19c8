# Build conventions shared by every folder: warnings, Qt hygiene, ccache, mold,
# precompiled Qt headers, sanitizers, and the helpers korvalin_library / korvalin_test.

# ccache serves a fresh build from the cache, also a clone at another path: it writes the
# paths below the source folder as relative ones (base_dir; every build folder of the
# scripts lies inside it), and the objects and the macros name files without the folder
# (the prefix map), so that neither the key nor the object holds where the checkout is. It
# may trust the precompiled headers (pch_defines, time_macros). It keeps the hash of each file
# it read by the file's inode and times (inode_cache): a precompiled header of 90 to 210 MB
# was hashed again for every unit that uses it, most of the time of a hit.
find_program(KORVALIN_CCACHE ccache)
if(KORVALIN_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER
    ${CMAKE_COMMAND} -E env
    "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
    "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
    "CCACHE_INODECACHE=true"
    ${KORVALIN_CCACHE})
endif()
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)

# Clang (the AddressSanitizer pass) writes the absolute paths of a precompiled header's inputs
# into it and checks their times when it is used: a clone at another path would neither
# reuse nor get from the compiler cache one object that includes it. Clang parses these
# headers fast enough without (a seventh of a test unit's time).
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(CMAKE_DISABLE_PRECOMPILE_HEADERS ON)
endif()

find_program(KORVALIN_MOLD mold)
if(KORVALIN_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Every program and shared library binds its symbols when it is loaded, not on each one's first
# call: a lazy binding runs the dynamic linker's resolver on whatever stack the caller has,
# a few KiB with the processor's full register state saved (more on machines with wider
# vector registers), so how deep a thread may go would depend on the processor.
add_link_options(-Wl,-z,now)

set(CMAKE_AUTOMOC ON)
# moc reads only the sources of its own target, so it need not wait until the libraries that
# target links are built; with the wait, every library was compiled after the one below it.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-Wall -Wextra -Wno-unused-parameter -g1)
# Each function in a section of its own, so that the link can place the code a small run
# executes together (cmake/KorvalinCodeOrder.cmake). The sanitizer builds keep one section.
if(NOT KORVALIN_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-ffunction-sections)
endif()
# The typed Assign of a persistent class (Assign(const TMail&), Assign(IMail*)) hides the
# untyped TPersistent::Assign on purpose: callers with the class in hand take the typed one.
# The call-stack texts find an address's source line through libdw, which looks the unit up
# in .debug_aranges: GCC writes that table, clang only when asked.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-Wno-overloaded-virtual -gdwarf-aranges)
endif()
add_compile_definitions(
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_FOREACH
  QT_NO_KEYWORDS
  QT_NO_CONTEXTLESS_CONNECT
  QT_DISABLE_DEPRECATED_UP_TO=0x060400
  KORVALIN_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  KORVALIN_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  KORVALIN_VERSION_PATCH=${PROJECT_VERSION_PATCH})

if(KORVALIN_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -O1)
  add_link_options(-fsanitize=thread)
elseif(KORVALIN_SANITIZE STREQUAL "address")
  # AddressSanitizer with UndefinedBehaviorSanitizer: the whole suite and the executable.
  # Without optimisation: the checks are the same, and the instrumented libraries compiled
  # in less than half the time they took at -O1, far more than the suite then runs longer. (ThreadSanitizer keeps -O1: its tests are loops that hammer the libraries.)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -O0)
  add_link_options(-fsanitize=address,undefined)
endif()
# Where the AddressSanitizer pass spends its processors in product code, the libraries are
# compiled at -O1 (the checks are the same): the size tree (each folder counts on every
# ancestor, every step a dynamic cast and an atomic add, called functions at -O0) and the
# XML tokenizer and writer (a character at a time): the scan-file tests and the runs of
# korvalin over deep trees took up to five times as long at -O0, and the two compile in some
# 35 s more. (The shell's list models are hot too, but take far longer to compile at -O1
# than their tests gain.)
set(KORVALIN_ASAN_OPTIMIZED_LIBRARIES korvalin_sizetree korvalin_core_xml)

# The test programs' own code is compiled without optimisation: the libraries stay as they
# ship (-O2; -O1 under ThreadSanitizer, -O0 under AddressSanitizer), while the tests' bodies, which run once each, took
# more than half of the build at the libraries' level. Under ThreadSanitizer they keep -O1:
# there they are the loops that hammer the libraries from many threads.
if(KORVALIN_SANITIZE STREQUAL "thread")
  set(KORVALIN_TEST_OPTIMIZATION -O1)
else()
  set(KORVALIN_TEST_OPTIMIZATION -O0)
endif()

# What the sanitizers are told when the tests run (ignored by the builds without them).
# Suppressions cover code outside the project only; each says why.
# intercept_tls_get_addr=0: the runtime of clang 16 (and GCC up to 13) takes a dynamic TLS
# block that malloc happened to place 16 bytes past a page boundary for one with glibc
# 2.19's header, reads the two words before it as the block's bounds, and the leak check's
# tracer then dies on them at exit ("Tracer caught signal 11", "LeakSanitizer has
# encountered a fatal error") after every case passed. The static TLS of every thread is
# still scanned.
set(KORVALIN_SANITIZER_ENVIRONMENT
  "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${PROJECT_SOURCE_DIR}/scripts/tsan.supp"
  "ASAN_OPTIONS=detect_leaks=1 halt_on_error=1 abort_on_error=0 strict_string_checks=1 detect_stack_use_after_return=1 intercept_tls_get_addr=0"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp print_suppressions=0"
  "UBSAN_OPTIONS=halt_on_error=1 print_stacktrace=1 suppressions=${PROJECT_SOURCE_DIR}/scripts/ubsan.supp")

include(GoogleTest)

# One static library per folder. Sources are listed explicitly by each folder. Static, so that
# each type has one type_info in a program: interface queries compare them by address.
# Under AddressSanitizer the libraries are shared instead: there each of the hundred test
# programs that carried its own copy of them took more than half a gigabyte, more disk than
# the CI machine has for the whole build. Each shared library exports every symbol and the
# dynamic linker binds each reference to one definition, so a type still has one type_info.
if(KORVALIN_SANITIZE STREQUAL "address")
  set(KORVALIN_LIBRARY_TYPE SHARED)
else()
  set(KORVALIN_LIBRARY_TYPE STATIC)
endif()
function(korvalin_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} ${KORVALIN_LIBRARY_TYPE} ${ARG_SOURCES})
  if(KORVALIN_SANITIZE STREQUAL "address")
    # A library calls its own functions, also its copies of the inline and template ones,
    # not a copy a test program holds: the test programs' own code may come uninstrumented
    # from the optimised pass (KORVALIN_TEST_OBJECTS_FROM below), and a program's copy of a
    # function would otherwise stand in for the library's everywhere, unchecked. Data stays
    # bound to one definition for all: a type keeps one type_info.
    target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  endif()
  if(KORVALIN_SANITIZE STREQUAL "address")
    set_property(GLOBAL APPEND PROPERTY KORVALIN_PRODUCT_LIBRARIES ${name})
    add_library(${name}_linked_in INTERFACE)
    # Once the folder has given the library all it links (its CMakeLists.txt adds to it); a
    # deferred call's arguments are read when it runs, so the name is written in now.
    cmake_language(EVAL CODE "cmake_language(DEFER CALL korvalin_describe_linked_in [[${name}]])")
  endif()
  if(KORVALIN_SANITIZE STREQUAL "address" AND name IN_LIST KORVALIN_ASAN_OPTIMIZED_LIBRARIES)
    target_compile_options(${name} PRIVATE -O1)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  # One precompiled header for all libraries: made once, not once per library (they are
  # compiled with the same options, and their further definitions are not used by it).
  if(NOT TARGET korvalin_pch)
    add_library(korvalin_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/QtCorePch.cpp)
    target_link_libraries(korvalin_pch PRIVATE Qt6::Core)
    # Named through the include path, so that the header CMake writes around it, and so the
    # precompiled header, hold no absolute path (see the compiler cache above).
    target_include_directories(korvalin_pch PRIVATE ${PROJECT_SOURCE_DIR})
    target_precompile_headers(korvalin_pch PRIVATE <cmake/QtCorePch.h>)
  endif()
  target_precompile_headers(${name} REUSE_FROM korvalin_pch)
  if(KORVALIN_SANITIZE STREQUAL "thread")
    # The ThreadSanitizer pass builds only what its concurrency tests link.
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# Under AddressSanitizer the korvalin executable, which the tests start as a child process
# hundreds of times, takes the objects of every product library it links, directly or through
# others, into itself instead of loading them as shared libraries: started from the shared
# libraries, the dynamic linker bound 371,000 relocations over some 150 objects at each start,
# more than half of the CPU of a short run. The libraries stay shared for the test programs
# (the disk, see above; the program takes some 300 MB), and it holds each object once, as
# the libraries did, and links no product library besides.
# NAME_linked_in stands for library NAME linked in: its objects, and what NAME links, with
# each product library in it linked in too. It is filled in NAME's own folder, where the
# imported targets NAME links (found there) are known.
function(korvalin_describe_linked_in name)
  get_target_property(links ${name} LINK_LIBRARIES)
  get_target_property(interface ${name} INTERFACE_LINK_LIBRARIES)
  set(pending "")
  foreach(link IN LISTS links interface)
    if(link)
      list(APPEND pending ${link})
    endif()
  endforeach()
  korvalin_linked_in(linked "${pending}")
  target_link_libraries(${name}_linked_in INTERFACE ${linked})
  target_sources(${name}_linked_in INTERFACE $<TARGET_OBJECTS:${name}>)
  # What the library's build brings besides its objects (the PDF module it loads).
  add_dependencies(${name}_linked_in ${name})
endfunction()

# korvalin_linked_in(VARIABLE LINKS): LINKS with each product library NAME in them (or in a
# group of them, korvalin_core) replaced by NAME_linked_in.
function(korvalin_linked_in variable links)
  get_property(product GLOBAL PROPERTY KORVALIN_PRODUCT_LIBRARIES)
  set(pending ${links})
  set(result "")
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^\\$<(LINK_ONLY|TARGET_NAME_IF_EXISTS):([A-Za-z0-9_]+)>$" "\\2" name "${item}")
    if(name MATCHES "^korvalin_" AND NOT TARGET ${name})
      # A library this configuration leaves out ($<TARGET_NAME_IF_EXISTS:...>).
      continue()
    elseif(name IN_LIST product)
      list(APPEND result ${name}_linked_in)
    elseif(TARGET ${name})
      get_target_property(type ${name} TYPE)
      get_target_property(imported ${name} IMPORTED)
      if(type STREQUAL "INTERFACE_LIBRARY" AND NOT imported AND name MATCHES "^korvalin_")
        get_target_property(members ${name} INTERFACE_LINK_LIBRARIES)
        list(PREPEND pending ${members})
      else()
        list(APPEND result ${item})
      endif()
    else()
      list(APPEND result ${item})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES result)
  set(${variable} ${result} PARENT_SCOPE)
endfunction()

# korvalin_link_product_into(TARGET): under AddressSanitizer, TARGET takes the product
# libraries it links in (above) instead of loading them. Call it once every library exists.
function(korvalin_link_product_into target)
  if(NOT KORVALIN_SANITIZE STREQUAL "address" OR NOT TARGET ${target})
    return()
  endif()
  get_target_property(links ${target} LINK_LIBRARIES)
  korvalin_linked_in(linked "${links}")
  set_property(TARGET ${target} PROPERTY LINK_LIBRARIES ${linked})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# The test programs' own code is compiled once, in the optimised pass, and the
# AddressSanitizer pass links those objects with its instrumented libraries instead of
# compiling them again: they were three fifths of that pass's compile time. Both compile them
# without optimisation; the checks the pass is for stay whole, since the product's code, which
# the libraries hold, is instrumented and calls only its own functions (-Bsymbolic-functions
# above), and the sanitizers' run-time parts (leaks, frees, the heap's state) watch the whole
# process. Only the test bodies' own reads and writes are not instrumented there.
# The optimised build writes, for each test program, the list of its objects into
# test-objects/NAME.txt; an AddressSanitizer build configured with
# -DKORVALIN_TEST_OBJECTS_FROM=FOLDER (scripts/test gives it the optimised build folder, just
# built from the same sources) links each test program from that list; the setting holds for
# that configuration only. Without it, the pass compiles them itself. The test bodies therefore read nothing of the pass they run in at
# compile time (RunsUnderSanitizer() in tests/support asks at run time).
set(KORVALIN_TEST_OBJECTS_FROM "" CACHE PATH
  "Optimised build folder whose test objects the AddressSanitizer build links (its tests' sources unchanged since)")
function(korvalin_share_test_objects name)
  if(NOT KORVALIN_SANITIZE)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/test-objects/${name}.txt
      CONTENT "$<JOIN:$<TARGET_OBJECTS:${name}>,\n>\n")
  elseif(KORVALIN_SANITIZE STREQUAL "address" AND KORVALIN_TEST_OBJECTS_FROM)
    set_property(GLOBAL APPEND PROPERTY KORVALIN_SHARED_TEST_PROGRAMS ${name})
  endif()
endfunction()

# Called once every folder added its targets (and their further sources), before the groups of
# the unity build are made: each test program of the AddressSanitizer build then consists of
# the optimised build's objects alone.
function(korvalin_take_shared_test_objects)
  get_property(programs GLOBAL PROPERTY KORVALIN_SHARED_TEST_PROGRAMS)
  foreach(name ${programs})
    set(list ${KORVALIN_TEST_OBJECTS_FROM}/test-objects/${name}.txt)
    if(NOT EXISTS ${list})
      message(FATAL_ERROR "KORVALIN_TEST_OBJECTS_FROM: ${list} does not exist (build the optimised folder first)")
    endif()
    file(STRINGS ${list} objects)
    if(NOT objects)
      message(FATAL_ERROR "KORVALIN_TEST_OBJECTS_FROM: ${list} names no object")
    endif()
    set_property(TARGET ${name} PROPERTY SOURCES ${objects})
    set_source_files_properties(${objects} TARGET_DIRECTORY ${name} PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)
    set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF UNITY_BUILD OFF)
  endforeach()
  # Only for the configuration that names the folder: the objects there are as new as its
  # sources only right after the optimised build, and a later configuration without it (as
  # scripts/build makes on every build) compiles the test programs here again, never linking
  # objects older than their sources.
  unset(KORVALIN_TEST_OBJECTS_FROM CACHE)
endfunction()

# One test executable per library. Files whose name ends in "Concurrency.cpp" (and the
# "TestEnvironment.cpp" files) also go into a second executable that the ThreadSanitizer
# build runs (label "concurrency"). LABELS (window tests, see korvalin_gui_test) replaces
# the label "unit": "offscreen" runs on Qt's offscreen platform like every other test,
# "xvfb" runs each test case on an X server of its own (scripts/run-on-xvfb: the server
# picks a free display itself, so "ctest -j" may run them side by side), "atspi" runs each
# on an X server and a private D-Bus session with the AT-SPI bus (scripts/run-on-atspi), where
# an assistive program reads the windows, "dbus" runs each test case offscreen on a private
# session bus (dbus-run-session), "mounts" runs the program in a private mount namespace
# (scripts/run-in-mount-namespace) so that what its tests mount is no other process's and
# goes with the program. SUPPORT names sources that both executables need (a test
# peer the concurrency tests start too). PCH_FROM names the target whose precompiled header
# the program reuses (korvalin_testsupport unless given; the window tests take their own).
# Most test programs declare no Qt object of their own: moc has nothing to do for them, yet
# each such target still had its sources scanned and an empty unit compiled (with the
# precompiled header), a fifth of a second to a second each, well over a hundred times per
# build. AUTOMOC stays on only where a source, or the header of the same name beside it
# (which AUTOMOC would read too), declares one.
function(korvalin_moc_only_where_needed target)
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE)
    get_filename_component(folder ${path} DIRECTORY)
    get_filename_component(stem ${path} NAME_WE)
    foreach(file ${path} ${folder}/${stem}.h)
      if(EXISTS ${file})
        file(STRINGS ${file} declarations REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
        if(declarations)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

set(KORVALIN_XVFB_RUN ${PROJECT_SOURCE_DIR}/scripts/run-on-xvfb)
set(KORVALIN_ATSPI_RUN ${PROJECT_SOURCE_DIR}/scripts/run-on-atspi)
set(KORVALIN_MOUNT_NAMESPACE_RUN ${PROJECT_SOURCE_DIR}/scripts/run-in-mount-namespace)
find_program(KORVALIN_DBUS_RUN_SESSION dbus-run-session)
function(korvalin_test name)
  cmake_parse_arguments(ARG "" "SHARDS;COST;PCH_FROM" "SOURCES;SUPPORT;LIBS;LABELS" ${ARGN})
  if(NOT ARG_PCH_FROM)
    set(ARG_PCH_FROM korvalin_testsupport)
  endif()
  set(sources ${ARG_SOURCES})
  if(KORVALIN_SANITIZE STREQUAL "thread")
    # Test environments (set-up and tear-down around all tests) go into both executables,
    # and so does the QApplication of window tests, without which no widget exists.
    set(environments ${sources})
    list(FILTER environments INCLUDE REGEX "(TestEnvironment|WidgetTestApplication)\\.cpp$")
    list(FILTER sources INCLUDE REGEX "Concurrency\\.cpp$")
    if(NOT sources)
      return()
    endif()
    list(APPEND sources ${environments})
  endif()
  list(APPEND sources ${ARG_SUPPORT})
  add_executable(${name} ${sources})
  korvalin_share_test_objects(${name})
  korvalin_moc_only_where_needed(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} korvalin_testsupport GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE ${KORVALIN_TEST_OPTIMIZATION})
  target_precompile_headers(${name} REUSE_FROM ${ARG_PCH_FROM})
  set(labels unit)
  if(ARG_LABELS)
    set(labels ${ARG_LABELS})
  endif()
  if(KORVALIN_SANITIZE STREQUAL "thread")
    set(labels concurrency)
  endif()
  set(platform "QT_QPA_PLATFORM=offscreen")
  set(executor "")
  set(sanitizers ${KORVALIN_SANITIZER_ENVIRONMENT})
  if("xvfb" IN_LIST labels)
    # The X keyboard library copies the server's names with strndup from buffers that end
    # without a 0, which strict string checks take for an overflow: not for these programs.
    list(TRANSFORM sanitizers REPLACE " strict_string_checks=1" "")
    set(platform "QT_QPA_PLATFORM=xcb")
    set(executor ${KORVALIN_XVFB_RUN})
  elseif("atspi" IN_LIST labels)
    list(TRANSFORM sanitizers REPLACE " strict_string_checks=1" "")
    set(platform "QT_QPA_PLATFORM=xcb")
    set(executor ${KORVALIN_ATSPI_RUN})
  endif()
  if("mounts" IN_LIST labels)
    set(executor ${KORVALIN_MOUNT_NAMESPACE_RUN})
  endif()
  if("dbus" IN_LIST labels)
    # Each test program gets a session bus of its own (dbus-run-session), so the peers its
    # cases set up on it (a notification server, a listener) never meet another program's or
    # the desktop's; each case takes down what it set up.
    set(executor ${KORVALIN_DBUS_RUN_SESSION} --)
  endif()
  if(NOT KORVALIN_SANITIZE STREQUAL "thread")
    # Each program runs once, all its tests in one process, and "ctest -j" runs the programs
    # side by side: a process of its own for each of the 5,400 cases took two fifths of the
    # optimised pass's processor time only to start them (538 s against 338 s whole), and
    # under AddressSanitizer a test program needs seconds only to start (its globals are
    # registered one by one). A program whose cases take far longer than the others' runs as
    # SHARDS entries, each a share of its cases (GoogleTest's sharding), so that it does not
    # hold the pass's end alone on a machine of many cores. COST (seconds of an entry under
    # AddressSanitizer, the slowest pass; the order is the same in the optimised one) has
    # "ctest -j" start the long entries first: in a fresh build folder ctest knows no times
    # of its own and starts the entries in the order they are declared, and the longest,
    # declared late, ran on alone at the pass's end while the other processors were idle.
    # (Under ThreadSanitizer a process starts at no extra cost and the pass is a few long
    # concurrency cases: there each case is an entry, below.)
    if(NOT ARG_SHARDS)
      set(ARG_SHARDS 1)
    endif()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      set(entry ${name})
      set(environment "${platform};${sanitizers}")
      if(ARG_SHARDS GREATER 1)
        # Each share writes GoogleTest's report (where scripts/test reads the skips of this
        # pass) into a file of its own: shares of one program started at once would otherwise
        # race for the one file named after it.
        set(entry ${name}.${shard})
        list(APPEND environment GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${shard}
          GTEST_OUTPUT=xml:${CMAKE_BINARY_DIR}/test-results/gtest/${entry}.xml)
      endif()
      add_test(NAME ${entry} COMMAND ${executor} $<TARGET_FILE:${name}>)
      set_tests_properties(${entry} PROPERTIES LABELS "${labels}" TIMEOUT 1800 ENVIRONMENT "${environment}")
      if(ARG_COST)
        set_tests_properties(${entry} PROPERTIES COST ${ARG_COST})
      endif()
    endforeach()
    return()
  endif()
  # Each test case is its own CTest entry, so "ctest -j" spreads them over the cores.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES NO_PRETTY_TYPES
    PROPERTIES LABELS "${labels}" TIMEOUT 900)
  # The discovery writes its PROPERTIES out one list item at a time, which would split the
  # environment (a list) into stray properties: a script that CTest includes after the
  # discovery gives the discovered entries their whole environment.
  set(environment "${platform}" ${sanitizers})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake)
  file(WRITE ${script}
    "if(${name}_TESTS)\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# A test program of windows: korvalin_gui_test(NAME SOURCES ... LIBS ... LABELS offscreen|xvfb|atspi|dbus)
# runs on a QApplication with the windows' style (tests/support/WidgetTestApplication.cpp).
function(korvalin_gui_test name)
  cmake_parse_arguments(ARG "" "SHARDS;COST" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    message(FATAL_ERROR "korvalin_gui_test(${name}): LABELS offscreen, xvfb, atspi or dbus is required")
  endif()
  korvalin_test(${name}
    SOURCES ${PROJECT_SOURCE_DIR}/tests/support/WidgetTestApplication.cpp ${ARG_SOURCES}
    LIBS ${ARG_LIBS} Qt6::Widgets Qt6::Test
    LABELS ${ARG_LABELS}
    SHARDS ${ARG_SHARDS}
    COST ${ARG_COST}
    PCH_FROM korvalin_guitest_pch)
endfunction()

# The groups of sources compiled as one unit (the unity build of the top-level CMakeLists.txt)
# are written here rather than by CMake, which names each source in them by its absolute path:
# a clone at another path then had units of other contents, which the compiler cache could only
# match by preprocessing each again (three quarters of a fresh build's time when every unit came
# from the cache). Here a group names its sources below the project's folder, which the target
# has on its include path, so the unit is the same in every clone. The groups are made as CMake
# made them: sixteen sources in the order the target lists them, leaving out what CMake leaves
# out (sources skipped by SKIP_UNITY_BUILD_INCLUSION, and those with options, definitions or
# include folders of their own). The sources stay in the target for moc, marked as not
# compiled by themselves.
function(korvalin_relocatable_unity_targets folder out)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(subfolder ${subfolders})
    korvalin_relocatable_unity_targets(${subfolder} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(korvalin_relocatable_unity_group target folder index)
  set(content "/* generated by cmake/Korvalin.cmake: a group of ${target}'s sources */\n")
  foreach(source ${ARGN})
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
    string(APPEND content "#include \"${name}\"\n")
  endforeach()
  set(unit ${folder}/unity_${index}.cxx)
  # Written only when it changes, so that a new configuration does not compile it again.
  if(EXISTS ${unit})
    file(READ ${unit} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${unit} "${content}")
  endif()
  target_sources(${target} PRIVATE ${unit})
endfunction()

function(korvalin_relocatable_unity_build)
  korvalin_relocatable_unity_targets(${PROJECT_SOURCE_DIR} targets)
  set(grouped)
  set(alone)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_folder ${target} SOURCE_DIR)
    get_target_property(binary_folder ${target} BINARY_DIR)
    get_target_property(unity ${target} UNITY_BUILD)
    set(members)
    foreach(source ${sources})
      if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_folder})
      if(NOT unity)
        list(APPEND alone "${source_folder}|${path}")
        continue()
      endif()
      set(own FALSE)
      foreach(property SKIP_UNITY_BUILD_INCLUSION HEADER_FILE_ONLY COMPILE_OPTIONS COMPILE_DEFINITIONS
          COMPILE_FLAGS INCLUDE_DIRECTORIES GENERATED)
        get_source_file_property(value ${path} DIRECTORY ${source_folder} ${property})
        if(value)
          set(own TRUE)
        endif()
      endforeach()
      file(RELATIVE_PATH below ${PROJECT_SOURCE_DIR} ${path})
      if(NOT own AND NOT below MATCHES "^\\.\\./")
        list(APPEND members ${path})
      endif()
    endforeach()
    if(NOT unity OR NOT members)
      continue()
    endif()
    set(folder ${binary_folder}/${target}_groups)
    set(index 0)
    set(group)
    foreach(member ${members})
      list(APPEND group ${member})
      list(LENGTH group size)
      if(size EQUAL CMAKE_UNITY_BUILD_BATCH_SIZE)
        korvalin_relocatable_unity_group(${target} ${folder} ${index} ${group})
        math(EXPR index "${index} + 1")
        set(group)
      endif()
    endforeach()
    if(group)
      korvalin_relocatable_unity_group(${target} ${folder} ${index} ${group})
    endif()
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
    list(TRANSFORM members PREPEND "${source_folder}|")
    list(APPEND grouped ${members})
  endforeach()
  # Marked once every target's groups are made: a source that two targets of a folder share
  # is in a group of each.
  foreach(entry ${grouped})
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 source_folder)
    list(GET entry 1 path)
    set_source_files_properties(${path} DIRECTORY ${source_folder} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
  # A source that a target without groups compiles by itself cannot also be marked as
  # compiled only in another target's group of the same folder.
  foreach(entry ${alone})
    if(entry IN_LIST grouped)
      message(FATAL_ERROR "${entry}: in a group and also compiled by itself: give its target UNITY_BUILD ON or the source SKIP_UNITY_BUILD_INCLUSION")
    endif()
  endforeach()
endfunction()

# A library that pTarget loads on first use (platform/Platform.Libraries.h) instead of
# linking it: pTarget compiles against the headers of the pkg-config package pPackage, and
# the macro pDefine holds the soname of its library pLibraryName (say "libldap"), read from
# the file that the development package installs, so the program asks the loader for the
# interface it was compiled against.
function(korvalin_loaded_library pTarget pPackage pLibraryName pDefine)
  target_include_directories(${pTarget} PRIVATE ${${pPackage}_INCLUDE_DIRS})
  target_compile_options(${pTarget} PRIVATE ${${pPackage}_CFLAGS_OTHER})
  set(file)
  foreach(candidate ${${pPackage}_LINK_LIBRARIES})
    get_filename_component(name "${candidate}" NAME)
    if(name MATCHES "^${pLibraryName}\\.so")
      set(file "${candidate}")
    endif()
  endforeach()
  if(NOT file)
    message(FATAL_ERROR "${pTarget}: ${pPackage} names no ${pLibraryName}.so (${${pPackage}_LINK_LIBRARIES})")
  endif()
  if(NOT CMAKE_READELF)
    message(FATAL_ERROR "${pTarget}: readelf is needed to read the soname of ${file}")
  endif()
  execute_process(COMMAND ${CMAKE_READELF} -d "${file}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT dynamic MATCHES "\\(SONAME\\)[^[]*\\[([^]]+)\\]")
    message(FATAL_ERROR "${pTarget}: no soname in ${file}")
  endif()
  target_compile_definitions(${pTarget} PRIVATE ${pDefine}="${CMAKE_MATCH_1}")
  target_link_libraries(${pTarget} PRIVATE korvalin_platform)
endfunction()
