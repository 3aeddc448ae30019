# One sanitizer build at a time: "address" (with undefined behaviour) or "thread".
if(VELMORA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(VELMORA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT VELMORA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VELMORA_SANITIZE must be empty, address or thread")
endif()

# Fuzz targets (tests/fuzz): clang's libFuzzer over the address build. Every
# library is instrumented for coverage; only the targets link the fuzzer's main.
option(VELMORA_FUZZ "Build the fuzz targets (clang, with VELMORA_SANITIZE=address)" OFF)
if(VELMORA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT VELMORA_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "VELMORA_FUZZ needs clang++ and VELMORA_SANITIZE=address")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
