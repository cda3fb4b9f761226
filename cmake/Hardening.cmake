# The protections Debian builds every package with (what `dpkg-buildflags` gives with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all), as the defaults of any build: fortified string
# and memory functions, stack protector and stack clash protection, control-flow
# protection where the processor has it, a position-independent program, and a
# relocation table that is read-only once the program has started (relro, now).
# scripts/build passes dpkg-buildflags' own flags besides; these keep a plain `cmake`
# build just as hardened. Sanitizer and fuzz builds, made for finding faults, go without:
# _FORTIFY_SOURCE's checked functions hide accesses from AddressSanitizer.
# VELMORA_HARDENED tells the tests whether the programs are hardened.
option(VELMORA_HARDENING "Build with Debian's hardening flags" ON)
set(VELMORA_HARDENED OFF)
if(NOT VELMORA_HARDENING OR VELMORA_SANITIZE OR VELMORA_FUZZ)
  return()
endif()
set(VELMORA_HARDENED ON)

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

# _FORTIFY_SOURCE works only in an optimised build, and a value given in CXXFLAGS or
# CPPFLAGS (say 3) is left as it is.
if(NOT "${CMAKE_CXX_FLAGS} $ENV{CPPFLAGS}" MATCHES "_FORTIFY_SOURCE")
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
foreach(_flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "VELMORA_HAS${_flag}" _var)
  check_cxx_compiler_flag(${_flag} ${_var})
  if(${_var})
    add_compile_options(${_flag})
  endif()
endforeach()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES CXX)
add_link_options(LINKER:-z,relro LINKER:-z,now)
