# Every library and test links the same Qt modules through zr_common, so that all of them
# share one precompiled header with identical compile definitions.
add_library(zr_common INTERFACE)
target_link_libraries(zr_common INTERFACE Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Svg Qt6::Network Qt6::DBus
                                          Qt6::Concurrent QCoro6::Core QCoro6::Network QCoro6::DBus)
target_include_directories(zr_common INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(zr_common INTERFACE QT_NO_KEYWORDS ZR_VERSION="${PROJECT_VERSION}")

add_library(zr_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/pch.cpp)
set_target_properties(zr_pch PROPERTIES AUTOMOC OFF)
target_link_libraries(zr_pch PUBLIC zr_common)
target_precompile_headers(zr_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)

# zr_test_code(<target>): a target of test code (a test binary, a test main, fakes) in tests/,
# compiled alike in every build tree as tests/CMakeLists.txt sets out, with the tests' precompiled
# header (zr_pch_tests, made there).
function(zr_test_code target)
  set_target_properties(${target} PROPERTIES ZR_TEST_CODE ON)
  target_compile_options(${target} PRIVATE -O0)
  # Set whatever the build type (Qt sets it for all but Debug), so that it is the same in each tree.
  target_compile_definitions(${target} PRIVATE QT_NO_DEBUG)
  target_precompile_headers(${target} REUSE_FROM zr_pch_tests)
  # QtTest names the folder of a test's data by its build folder, which would make the same code
  # compile otherwise in each build tree; no test looks its data up through QtTest.
  set_target_properties(${target} PROPERTIES QT_TESTCASE_BUILDDIR ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# CMake 3.25's moc step with Ninja depfiles reruns only when a file it saw before changes, so a
# file added to a folder's glob never reaches moc. When the folder's file list changes, the step's
# stamp goes and the step runs again.
function(zr_autogen_tracks_sources target)
  string(REPLACE ";" "\n" listing "${ARGN}")
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(previous "")
  if(EXISTS ${list_file})
    file(READ ${list_file} previous)
  endif()
  if(NOT previous STREQUAL "${listing}\n")
    file(WRITE ${list_file} "${listing}\n")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()

# AUTOMOC costs a target a moc step and a unit that loads the whole precompiled header, and for
# most targets that unit is empty. A target whose sources (and the headers beside them) declare no
# meta-object and include no moc output goes without; those files become configure dependencies,
# so one that gains a Q_OBJECT turns it back on with the next build.
function(zr_automoc_where_needed target)
  set(scanned "")
  foreach(source IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${source}")
      set(source ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    endif()
    if(NOT EXISTS "${source}")
      return()
    endif()
    list(APPEND scanned ${source})
    get_filename_component(dir ${source} DIRECTORY)
    get_filename_component(base ${source} NAME_WLE)
    foreach(ext h hpp hxx)
      if(EXISTS ${dir}/${base}.${ext})
        list(APPEND scanned ${dir}/${base}.${ext})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES scanned)
  foreach(file IN LISTS scanned)
    file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|moc_|\\.moc\"" LIMIT_COUNT 1)
    if(hits)
      return()
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${scanned})
endfunction()

# zr_moc_in_unity_batches(<dir>): every target under <dir> that runs AUTOMOC in unity batches
# compiles its moc output (mocs_compilation.cpp) in its last batch, through a source of its own
# that includes it, rather than as a unit of its own loading the whole precompiled header. The moc
# step still writes the file at build time, so a class that gains or loses Q_OBJECT, or a header
# added, removed or renamed, changes what the batch includes and the batch compiles again. The
# tests' code keeps the unit: compiled alike in each tree (zr_test_code), it comes from the
# compiler cache in the second one, which a batch naming its own tree's moc folder would not.
# Called once at the end of the top-level CMakeLists.txt, for the targets of every folder.
function(zr_moc_in_unity_batches dir)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    zr_moc_in_unity_batches(${sub})
  endforeach()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(unity ${target} UNITY_BUILD)
    get_target_property(test_code ${target} ZR_TEST_CODE)
    if(NOT automoc OR NOT unity OR test_code)
      continue()
    endif()
    get_target_property(binary_dir ${target} BINARY_DIR)
    get_target_property(autogen_dir ${target} AUTOGEN_BUILD_DIR)
    if(NOT autogen_dir)
      set(autogen_dir ${binary_dir}/${target}_autogen)
    endif()
    set(mocs ${autogen_dir}/mocs_compilation.cpp)
    set(unit ${binary_dir}/CMakeFiles/${target}_mocs_in_batch.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${mocs}\"\n")
    target_sources(${target} PRIVATE ${unit})
    set_source_files_properties(${unit} TARGET_DIRECTORY ${target} PROPERTIES SKIP_AUTOMOC ON)
    set_source_files_properties(${mocs} TARGET_DIRECTORY ${target} PROPERTIES HEADER_FILE_ONLY ON)
  endforeach()
endfunction()

# zr_automoc_where_needed_here(): the same for every target the calling folder made itself with
# add_executable or add_library (benchmarks, fuzz targets, the programs beside the tests).
function(zr_automoc_where_needed_here)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc AND type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
      get_target_property(sources ${target} SOURCES)
      zr_automoc_where_needed(${target} ${sources})
    endif()
  endforeach()
endfunction()

# zr_pixel_loops(<sources...>): sources of the calling folder whose loops run over whole screens
# with every capture, recording frame or scroll step. The sanitizer build compiles them optimised
# (still instrumented): at -O0 they took a third of a desktop test's CPU. Set apart like this, each
# leaves its unity batch, and the precompiled header (made at -O0, which GCC refuses at -O2). Other
# builds compile them as every other source.
function(zr_pixel_loops)
  if(ZR_SANITIZE)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -O2 SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# zr_library(<target> [PUBLIC targets...] [DEPENDS targets...] [LIBS libraries...] [EXCLUDE files...]
#            [SUBDIRS folders...])
# One static library for the sources of the calling folder and of its SUBDIRS. Its sources use what
# DEPENDS names (linked privately: a library that links this one gets them for its link, not for
# its compile); PUBLIC names what its own headers need of another target's usage requirements
# (include folders, definitions) beyond the src folder that every target has.
function(zr_library target)
  cmake_parse_arguments(ARG "" "" "PUBLIC;DEPENDS;LIBS;EXCLUDE;SUBDIRS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  # SUBDIRS sort one library's files by topic without making rooms of their own.
  foreach(sub IN LISTS ARG_SUBDIRS)
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
    list(APPEND sources ${more})
  endforeach()
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  add_library(${target} STATIC ${sources})
  zr_autogen_tracks_sources(${target} ${sources})
  zr_automoc_where_needed(${target} ${sources})
  target_link_libraries(${target} PUBLIC zr_common ${ARG_PUBLIC} PRIVATE ${ARG_DEPENDS} ${ARG_LIBS})
  target_precompile_headers(${target} REUSE_FROM zr_pch)
endfunction()

# The fonts the tests' views are drawn with, whatever else the host has (scripts/lib/test-services.sh):
# part of every test entry's environment.
set(ZR_TEST_FONTS "FONTCONFIG_FILE=${PROJECT_SOURCE_DIR}/tests/support/fonts.conf")

# zr_test(<name> [LIBS targets...] [X11 [S3]] [SHARDS n] [COST seconds]
#         [MANAGERS wm... MANAGER_TESTS filter...] [DESKTOP_MANAGERS wm... DESKTOP_TESTS filter...]
#         [GNOME_TESTS filter...])
# One test binary for the test sources of the calling folder. X11 tests run on a real X server:
# each entry in a desktop of its own (scripts/lib/x11-test-session), so they run side by side.
# S3: its desktop tests upload to an S3 server of the session's own; the others start none.
# SHARDS splits a long binary into n ctest entries (gtest sharding), each with its own timeout.
# COST is about what an entry takes on a busy machine (60 for an x11 entry unless given). Without
# timings of its own (a fresh clone) ctest starts the costliest first, so no long entry starts
# last and runs alone at the end, which on two cores costs minutes.
# A unit entry counts as two of ctest's slots, an x11 entry as one: process tests mostly wait, so
# scripts/test gives ctest two slots a core and runs twice as many of them as of unit tests. What
# bounds them is memory (a test and the application under the sanitizers hold over 1 GB): each
# entry takes gigabytes of the "memory" resource that scripts/test declares from the free memory,
# two for an x11 entry of the sanitizer build, one for any other x11 or sanitizer entry.
# MANAGERS: the x11 tests that MANAGER_TESTS names (gtest filters: those whose windows stack,
# activate or take a click) run again under each of these window managers (ZR_TEST_WM, which the
# session starts in place of openbox), an entry <name>_<wm> each, labelled window-managers; the
# others run under openbox alone. DESKTOP_MANAGERS (GNOME's and KDE's, which composite on a window
# of their own): the same for the tests DESKTOP_TESTS names, those that a capture must leave our
# windows out of or whose windows stack. GNOME_TESTS: those whose look depends on the desktop the
# session names run again in a GNOME session (the manager "gnome": mutter with XDG_CURRENT_DESKTOP=GNOME).
function(zr_test name)
  cmake_parse_arguments(ARG "X11;S3" "SHARDS;COST"
                        "LIBS;LOCKS;MANAGERS;MANAGER_TESTS;DESKTOP_MANAGERS;DESKTOP_TESTS;GNOME_TESTS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  zr_autogen_tracks_sources(${name} ${sources})
  zr_automoc_where_needed(${name} ${sources})
  if(ARG_X11)
    target_link_libraries(${name} PRIVATE tests_main_x11)
    set(labels x11)
    set(launcher ${PROJECT_SOURCE_DIR}/scripts/lib/x11-test-session)
    set(slots 1)
    # A desktop test's waits stretch with the machine's load (tests/support/WaitUntil.h), so its
    # entry may run longer than a unit entry before it counts as hung.
    set(timeout 600)
  else()
    target_link_libraries(${name} PRIVATE tests_main)
    set(labels unit)
    set(launcher)
    set(slots 2)
    set(timeout 300)
  endif()
  target_link_libraries(${name} PRIVATE tests_support ${ARG_LIBS})
  zr_test_code(${name})
  # Test movies made by the ffmpeg command line, the same in every tree (tests/support/FfmpegFixture.h).
  set(environment
      "ZR_SOURCE_DIR=${PROJECT_SOURCE_DIR};ZR_BINARY_DIR=${PROJECT_BINARY_DIR};ZR_TEST_MOVIES_DIR=${PROJECT_SOURCE_DIR}/build/test-movies"
      # what the application under test was built as (the tests' own code compiles alike in every tree)
      "ZR_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
      "${ZR_TEST_FONTS}")
  if(ARG_X11 AND NOT ARG_S3)
    list(APPEND environment "ZR_TEST_SESSION_WITHOUT_S3=1")
  endif()
  if(ARG_SHARDS)
    math(EXPR last "${ARG_SHARDS} - 1")
    set(tests)
    foreach(index RANGE ${last})
      add_test(NAME ${name}_${index} COMMAND ${launcher} $<TARGET_FILE:${name}>)
      set_tests_properties(
        ${name}_${index} PROPERTIES ENVIRONMENT
                                    "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
      list(APPEND tests ${name}_${index})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${launcher} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    set(tests ${name})
  endif()
  set_tests_properties(${tests} PROPERTIES LABELS "${labels}" TIMEOUT ${timeout} PROCESSORS ${slots})
  foreach(group IN ITEMS MANAGER DESKTOP GNOME)
    if(group STREQUAL "MANAGER")
      set(managers ${ARG_MANAGERS})
    elseif(group STREQUAL "DESKTOP")
      set(managers ${ARG_DESKTOP_MANAGERS})
    elseif(ARG_GNOME_TESTS)
      set(managers gnome)
    else()
      set(managers)
    endif()
    if(NOT ARG_X11 OR NOT managers)
      continue()
    endif()
    list(JOIN ARG_${group}_TESTS ":" filter)
    foreach(manager IN LISTS managers)
      add_test(NAME ${name}_${manager} COMMAND ${launcher} $<TARGET_FILE:${name}>)
      set_tests_properties(
        ${name}_${manager} PROPERTIES ENVIRONMENT "${environment};ZR_TEST_WM=${manager};GTEST_FILTER=${filter}" LABELS
                                      "${labels};window-managers" TIMEOUT ${timeout} PROCESSORS ${slots})
      list(APPEND tests ${name}_${manager})
    endforeach()
  endforeach()
  if(NOT ARG_COST AND ARG_X11)
    set(ARG_COST 60)
  endif()
  if(ARG_COST)
    set_tests_properties(${tests} PROPERTIES COST ${ARG_COST})
  endif()
  if(ARG_X11 AND ZR_SANITIZE)
    set_tests_properties(${tests} PROPERTIES RESOURCE_GROUPS "memory:2")
  elseif(ARG_X11 OR ZR_SANITIZE)
    set_tests_properties(${tests} PROPERTIES RESOURCE_GROUPS "memory:1")
  endif()
  if(ARG_LOCKS)
    # A peer every unit test shares, such as the run's sound server or its keyring, which one test changes
    # and another counts.
    set_tests_properties(${tests} PROPERTIES RESOURCE_LOCK "${ARG_LOCKS}")
  endif()
  if(ARG_X11)
    # The windows of other processes they show; built with the test even when it is built alone.
    add_dependencies(${name} zr_test_window zr_root_background)
  endif()
endfunction()

# zr_module(<target> <file name> <sources...>)
# A module the application loads with its first use (see OnDemandModule.h), installed beside the
# others; only its entry is exported.
function(zr_module target name)
  add_library(${target} MODULE ${ARGN})
  zr_automoc_where_needed(${target} ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${name} CXX_VISIBILITY_PRESET hidden ZR_MODULE ON)
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zurivedizoduvu)
endfunction()

# zr_module_library(<target> <sources...>)
# A module's code as a static library, linked by the module and by the tests and benchmarks; it
# brings Qt Gui only, not the shared precompiled header's modules.
function(zr_module_library target)
  add_library(${target} STATIC ${ARGN})
  zr_automoc_where_needed(${target} ${ARGN})
  target_link_libraries(${target} PUBLIC Qt6::Gui)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${target} PUBLIC QT_NO_KEYWORDS)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden ZR_MODULE ON)
endfunction()

# zr_module_loader(<library> <source> <module target> FEATURE <text> ENTRY <macro>)
# <source> of <library> loads the module through the one accessor of Platform/Foundation/ModuleLoader.h:
# it is told what the module brings (FEATURE, in its errors), the macro naming the module's entry
# (ENTRY), ZR_BUILD_DIR, ZR_MODULE_BUILT (the build tree's module) and ZR_MODULE_INSTALLED, and the
# module is built with the library.
function(zr_module_loader library source module)
  cmake_parse_arguments(PARSE_ARGV 3 ARG "" "FEATURE;ENTRY" "")
  if(NOT ARG_FEATURE OR NOT ARG_ENTRY)
    message(FATAL_ERROR "zr_module_loader(${library}): FEATURE and ENTRY are required")
  endif()
  add_dependencies(${library} ${module})
  set_source_files_properties(
    ${source}
    PROPERTIES
      SKIP_PRECOMPILE_HEADERS ON
      COMPILE_DEFINITIONS
      "ZR_MODULE_FEATURE=\"${ARG_FEATURE}\";ZR_MODULE_ENTRY=${ARG_ENTRY};ZR_BUILD_DIR=\"${PROJECT_BINARY_DIR}\";ZR_MODULE_BUILT=\"$<TARGET_FILE:${module}>\";ZR_MODULE_INSTALLED=\"${CMAKE_INSTALL_FULL_LIBDIR}/zurivedizoduvu/$<TARGET_FILE_NAME:${module}>\""
  )
endfunction()
