# divizev_windows_program(TARGET DESCRIPTION): makes TARGET a finished
# Windows program: a manifest (per-monitor DPI awareness, the supported
# Windows versions), the icon artgen paints and a version resource, compiled
# in with windres. A Release build is stripped afterwards, its symbols kept
# beside it in TARGET.exe.debug with a link to them for the debugger.
set(DIVIZEV_ICON_FILE "${DIVIZEV_HOST_DATA}/../icon/divizev.ico")
find_program(MINGW_OBJCOPY ${MINGW_TRIPLE}-objcopy REQUIRED)

function(divizev_windows_program target description)
  set(PROGRAM ${target})
  set(PROGRAM_DESCRIPTION ${description})
  set(PROGRAM_VERSION4 "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0")
  set(PROGRAM_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
  set(PROGRAM_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest)
  set(here ${CMAKE_SOURCE_DIR}/cmake/windows)
  configure_file(${here}/divizev.manifest.in ${PROGRAM_MANIFEST} @ONLY)
  configure_file(${here}/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
                              "${PROGRAM_MANIFEST};${DIVIZEV_ICON_FILE}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} host_data)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    set(exe $<TARGET_FILE:${target}>)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${MINGW_OBJCOPY} --only-keep-debug ${exe} ${exe}.debug
      COMMAND ${MINGW_OBJCOPY} --strip-all ${exe}
      COMMAND ${CMAKE_COMMAND} -E chdir $<TARGET_FILE_DIR:${target}>
              ${MINGW_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug
              $<TARGET_FILE_NAME:${target}>
      COMMENT "Stripping ${target}.exe; its symbols stay in ${target}.exe.debug"
      VERBATIM)
  endif()
endfunction()
