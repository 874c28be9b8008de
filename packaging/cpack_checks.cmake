# Read by cpack before it packages. Debian forbids a C library linked into
# a packaged binary, so the default, fully static build is refused here.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_TVSL_LIBC_STATIC)
  message(FATAL_ERROR
    "This build links the C library statically, which a Debian package must not do. "
    "Build the package with: bash scripts/package")
endif()
