# Where `cmake --install` puts the programs, their manual pages, the bash
# completions and the documents, and how CPack turns that into a Debian
# package. Every path is relative to the prefix, so that --prefix and
# DESTDIR both work.
include(GNUInstallDirs)

# The programs (tvsl_programs) and how they are linked come from
# CMakeLists.txt.

# bash-completion looks in share/bash-completion/completions below each
# directory of XDG_DATA_DIRS and beside the command's own prefix; pkg-config
# names the system's folder, which is kept relative to its prefix.
set(tvsl_completions_dir "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_get_variable(bash_completion_prefix bash-completion prefix)
  pkg_get_variable(bash_completion_dir bash-completion completionsdir)
  if(bash_completion_prefix AND bash_completion_dir MATCHES "^${bash_completion_prefix}/(.+)$")
    set(tvsl_completions_dir "${CMAKE_MATCH_1}")
  endif()
endif()
set(TVSL_COMPLETIONS_DIR "${tvsl_completions_dir}" CACHE STRING
  "Folder for the bash completions, relative to the prefix")

# Manual pages and the changelog are installed gzip-compressed, without a
# name or time in the gzip header, so that two builds give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(tvsl_compressed_docs)
function(tvsl_gzip source output)
  add_custom_command(OUTPUT "${output}"
    COMMAND sh -c "\"$0\" -9 -n -c \"$1\" > \"$2\"" "${GZIP_PROGRAM}" "${source}" "${output}"
    DEPENDS "${source}"
    VERBATIM)
  set(tvsl_compressed_docs ${tvsl_compressed_docs} "${output}" PARENT_SCOPE)
endfunction()

set(tvsl_doc_build_dir "${CMAKE_CURRENT_BINARY_DIR}/installed-docs")
file(MAKE_DIRECTORY "${tvsl_doc_build_dir}")
foreach(program IN LISTS tvsl_programs)
  tvsl_gzip("${PROJECT_SOURCE_DIR}/man/${program}.1" "${tvsl_doc_build_dir}/${program}.1.gz")
endforeach()
tvsl_gzip("${PROJECT_SOURCE_DIR}/packaging/changelog" "${tvsl_doc_build_dir}/changelog.gz")
add_custom_target(tvsl_docs ALL DEPENDS ${tvsl_compressed_docs})

install(TARGETS ${tvsl_programs} RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
foreach(program IN LISTS tvsl_programs)
  install(FILES "${tvsl_doc_build_dir}/${program}.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
  install(FILES "${PROJECT_SOURCE_DIR}/completion/${program}" DESTINATION "${TVSL_COMPLETIONS_DIR}")
endforeach()
# The Pic2 type for desktops (image/x-pic2): file managers know it once
# update-mime-database has read share/mime/packages/. In the Debian package
# that runs on its own, through the file trigger that shared-mime-info
# declares on /usr/share/mime/packages, so the package needs no script.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/tvsl.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages")
install(FILES
    "${PROJECT_SOURCE_DIR}/README.md"
    "${PROJECT_SOURCE_DIR}/packaging/copyright"
    "${tvsl_doc_build_dir}/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_DOCDIR}")
# The user guide beside the README, so that the README's links to docs/
# lead somewhere in the installed tree too.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/" DESTINATION "${CMAKE_INSTALL_DOCDIR}/docs"
  FILES_MATCHING PATTERN "*.md")

# The Debian package: `cpack -G DEB` in a build configured with the
# `package` preset (glibc linked dynamically, as Debian requires).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tvsl)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")  # the changelog's newest entry
set(CPACK_PACKAGE_VENDOR "tvsl developers")
set(CPACK_PACKAGE_CONTACT "tvsl developers <tvsl-devel@example.org>" CACHE STRING
  "Maintainer of the Debian package, as Name <address>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "editor and viewer of the headers of Pic2 graphic files")
set(CPACK_PACKAGE_DESCRIPTION
  "tvsl changes, in place, the 120-byte header of a Pic2 image (*.P2): the
aspect ratio, the author, title and subtitle, the work number and the time
stamp, or copies them from another Pic2 file, and sets the file's date from
the header. It reads and writes the header only, never the image data.
The texts are Shift-JIS, converted to and from a UTF-8 locale.
.
tvsl-info shows the fields of Pic2 headers, as text or as JSON.
.
tvsl-set edits the headers of many files in one run, for scripts: plain
output, a dry run and a JSON result.")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_TVSL_LIBC_STATIC ${tvsl_static_programs})
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/cpack_checks.cmake")
include(CPack)
