# Helpers shared by the layers.

# kestro_layer(<target> [DEPS ...]): a static library of every .cpp/.h in the
# current folder; new files are picked up on the next build.
function(kestro_layer alvo)
  cmake_parse_arguments(K "" "" "DEPS" ${ARGN})
  file(GLOB fontes CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(cpps ${fontes})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${alvo} STATIC ${fontes})
    target_include_directories(${alvo} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${alvo} PUBLIC ${K_DEPS})
    kestro_pch_camada(${alvo})
  else()
    # a layer that has no source yet
    add_library(${alvo} INTERFACE)
    target_include_directories(${alvo} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${alvo} INTERFACE ${K_DEPS})
  endif()
endfunction()

# Precompiled headers (KESTRO_PCH): the standard library, Qt and GoogleTest headers
# parsed once per layer and once for all tests, which roughly halves a build from
# a cold cache (scripts/build.sh turns them on).
option(KESTRO_PCH "Precompile the common headers" OFF)

function(kestro_pch_camada alvo)
  if(KESTRO_PCH)
    target_precompile_headers(${alvo} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/PchCamadas.h)
  endif()
endfunction()

# Every test target reuses the one precompiled header of kestro_pch_testes, so they
# all see the same Qt modules and definitions it was made with.
# The moc file of a target without Q_OBJECT is empty: it skips the header.
function(kestro_pch_teste alvo)
  if(KESTRO_PCH)
    target_link_libraries(${alvo} PRIVATE kestro_pch_testes)
    target_precompile_headers(${alvo} REUSE_FROM kestro_pch_testes)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${alvo}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# kestro_tests([LABEL <label>] LIBS <layer libs...>): one test executable per
# test_*.cpp of the current folder, linked to the given libraries, each case
# registered in CTest under the label (default: the folder's name).
# A folder's helpers (*.cpp not starting with test_) are linked into every one.
function(kestro_tests)
  cmake_parse_arguments(K "" "LABEL" "LIBS" ${ARGN})
  file(GLOB testes CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(GLOB apoio CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER apoio EXCLUDE REGEX "/test_[^/]*\\.cpp$")
  list(FILTER apoio EXCLUDE REGEX "/bench_[^/]*\\.cpp$")
  list(FILTER apoio EXCLUDE REGEX "/fuzz_[^/]*\\.cpp$")
  get_filename_component(pasta ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(rotulo ${pasta})
  if(K_LABEL)
    set(rotulo ${K_LABEL})
  endif()
  if(apoio)
    add_library(apoio_${pasta} STATIC ${apoio})
    target_include_directories(apoio_${pasta} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(apoio_${pasta} PUBLIC ${K_LIBS} kestro_testes_comum GTest::gtest)
    kestro_pch_teste(apoio_${pasta})
    set(apoio_lib apoio_${pasta})
  endif()
  foreach(teste ${testes})
    get_filename_component(nome ${teste} NAME_WE)
    # the same unit tested in two folders (with and without a server): the later one gets the folder's name
    if(TARGET ${nome})
      set(nome ${nome}_${pasta})
    endif()
    add_executable(${nome} ${teste})
    target_link_libraries(${nome} PRIVATE ${K_LIBS} ${apoio_lib} kestro_testes_comum GTest::gtest GTest::gtest_main GTest::gmock)
    kestro_pch_teste(${nome})
    gtest_discover_tests(${nome}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KESTRO_SOURCE_DIR=${PROJECT_SOURCE_DIR};KESTRO_BINARY_DIR=${PROJECT_BINARY_DIR}"
                 LABELS ${rotulo})
  endforeach()
endfunction()

# kestro_benchmarks(LIBS ...): one Google Benchmark executable per bench_*.cpp.
# Benchmarks are run by scripts/bench.sh, never by the test run.
function(kestro_benchmarks)
  if(NOT KESTRO_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(K "" "" "LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  file(GLOB bancos CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench_*.cpp)
  get_filename_component(pasta ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(b ${bancos})
    get_filename_component(nome ${b} NAME_WE)
    add_executable(${nome} ${b})
    target_link_libraries(${nome} PRIVATE ${K_LIBS} kestro_testes_comum benchmark::benchmark)
    if(TARGET apoio_${pasta})
      target_link_libraries(${nome} PRIVATE apoio_${pasta})
    endif()
  endforeach()
endfunction()
