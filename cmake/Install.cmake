# Installation (`cmake --install build [--prefix PREFIX]`, or `make install`):
#   PREFIX/lib/lumerel/                 the program folder, read-only: the program, its library,
#                                       the shipped text files and the pictures of the manifest
#   PREFIX/bin/lumerel                  the launcher that starts the program in its folder
#   PREFIX/share/applications/lumerel.desktop    the desktop menu entry
#   PREFIX/share/icons/hicolor/NxN/apps/lumerel.png   the program's icon
# The program keeps what it writes in the user's own folders when it cannot write its folder.

set(LUMEREL_INSTALL_DIR lib/lumerel)
set(_lumerel_root "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${LUMEREL_INSTALL_DIR}")

# An earlier installation's folder is read-only: make it writable for the copy, so that
# installing again replaces it.
install(CODE "
  if(EXISTS \"${_lumerel_root}\")
    execute_process(COMMAND chmod -R u+w \"${_lumerel_root}\")
  endif()")

# The program finds its library beside itself, and only there: an installed program's
# search path holds no empty entry, which would mean the current folder.
set_target_properties(lumerel PROPERTIES INSTALL_RPATH "\$ORIGIN")
install(TARGETS lumerel RUNTIME DESTINATION ${LUMEREL_INSTALL_DIR})
install(TARGETS pixlode LIBRARY DESTINATION ${LUMEREL_INSTALL_DIR})

# The shipped text files (lists, language files, help pages).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/data/ DESTINATION ${LUMEREL_INSTALL_DIR})
install(DIRECTORY DESTINATION ${LUMEREL_INSTALL_DIR}/Batch)

# The pictures the build drew, by the manifest: exactly the shipped ones, never a file a
# run of the program in the build's folder left there. A name is the line's first word, or
# its first quoted text.
file(STRINGS ${LUMEREL_ASSET_MANIFEST} _lumerel_manifest ENCODING UTF-8)
set(_lumerel_asset_dirs)
foreach(_line IN LISTS _lumerel_manifest)
  if(_line MATCHES "^[ \t]*(#|$)")
    continue()
  endif()
  if(_line MATCHES "^\"([^\"]+)\"")
    set(_name "${CMAKE_MATCH_1}")
  elseif(_line MATCHES "^([^ \t]+)")
    set(_name "${CMAKE_MATCH_1}")
  endif()
  get_filename_component(_dir "${_name}" DIRECTORY)
  if(_dir STREQUAL "")
    set(_dir ".")  # a picture at the top of the folder (an empty list entry would vanish)
  endif()
  string(MD5 _key "${_dir}")
  if(NOT DEFINED _lumerel_files_${_key})
    list(APPEND _lumerel_asset_dirs "${_dir}")
  endif()
  list(APPEND _lumerel_files_${_key} "${LUMEREL_BIN_DIR}/${_name}")
endforeach()
foreach(_dir IN LISTS _lumerel_asset_dirs)
  string(MD5 _key "${_dir}")
  install(FILES ${_lumerel_files_${_key}} DESTINATION "${LUMEREL_INSTALL_DIR}/${_dir}")
endforeach()

# The launcher, and the icon in the desktop's icon theme.
install(PROGRAMS ${CMAKE_SOURCE_DIR}/app/lumerel-launcher.sh DESTINATION bin RENAME lumerel)
foreach(_size 48 64 128 256)
  install(FILES ${LUMEREL_BIN_DIR}/Icons/lumerel-${_size}.png
          DESTINATION share/icons/hicolor/${_size}x${_size}/apps RENAME lumerel.png)
endforeach()

# The desktop entry starts the launcher of this installation (the prefix may be given only
# at install time, so the entry is written then).
install(CODE "
  set(_exec \"\${CMAKE_INSTALL_PREFIX}/bin/lumerel\")
  configure_file(\"${CMAKE_SOURCE_DIR}/app/lumerel.desktop.in\"
                 \"${CMAKE_BINARY_DIR}/lumerel.desktop\" @ONLY)
  file(INSTALL \"${CMAKE_BINARY_DIR}/lumerel.desktop\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/share/applications\")")

# Last: the program folder becomes read-only, for everybody.
install(CODE "execute_process(COMMAND chmod -R a-w \"${_lumerel_root}\")")
