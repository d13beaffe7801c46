# Sanitizer and fuzzing variant of the build: AddressSanitizer and
# UndefinedBehaviorSanitizer on every object, with any undefined behaviour
# ending the program (a finding must fail the run, not scroll by). With
# fuzzing on (clang only) the objects also get the coverage instrumentation
# that libFuzzer steers by; the fuzz targets add the libFuzzer runtime.
option(MARKLOOM_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(MARKLOOM_BUILD_FUZZ "Build the libFuzzer targets of fuzz/ (clang, implies MARKLOOM_SANITIZE)" OFF)
# Only the tests whose subject is headless (core libraries, markloom-cli).
option(MARKLOOM_CORE_TESTS_ONLY "Build only the headless tests" OFF)

if(MARKLOOM_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (CXX=clang++-14)")
  endif()
  set(MARKLOOM_SANITIZE ON)
endif()

if(MARKLOOM_SANITIZE)
  set(san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${san})
  add_link_options(-fsanitize=address,undefined)
  if(MARKLOOM_BUILD_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
  endif()
endif()
