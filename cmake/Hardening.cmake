# Builds that are packaged (Release and its kin) take Debian's hardening flags
# from dpkg-buildflags: stack protector, fortified calls, format checks, full
# RELRO with immediate binding. Optimisation stays the build type's own, and
# file names are mapped so that two checkouts give the same program. Stack
# clash protection and control-flow protection, which this dpkg does not add
# yet, come on top, so that hardening-check finds every protection.
find_program(DPKG_BUILDFLAGS_EXECUTABLE dpkg-buildflags)

function(velmora_dpkg_buildflags name out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
      ${DPKG_BUILDFLAGS_EXECUTABLE} --get ${name}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-(g|O.*|ffile-prefix-map=.*)$")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  if(NOT DPKG_BUILDFLAGS_EXECUTABLE)
    message(FATAL_ERROR "dpkg-buildflags (Debian package dpkg-dev) gives Release builds their hardening flags")
  endif()
  velmora_dpkg_buildflags(CPPFLAGS cppflags)
  velmora_dpkg_buildflags(CXXFLAGS cxxflags)
  velmora_dpkg_buildflags(LDFLAGS ldflags)
  add_compile_options(${cppflags} ${cxxflags} -fstack-clash-protection
    $<$<STREQUAL:${CMAKE_SYSTEM_PROCESSOR},x86_64>:-fcf-protection>
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
  add_link_options(${ldflags})
  message(STATUS "Hardening flags from dpkg-buildflags: ${cppflags} ${cxxflags} ${ldflags}")
endif()
