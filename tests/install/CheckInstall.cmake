# Installs the build into a scratch prefix and checks what a desktop needs:
# the program and its modules, its icon in the hicolor theme, and a desktop
# entry that starts the installed program for "lanye:" links. The program's
# own target is all an install needs (scripts/run builds no more), so the
# icons are made afresh through it first.
file(REMOVE_RECURSE "${PREFIX}" "${BUILD_DIR}/icons")
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target lanye RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "building the program failed: ${result}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file bin/lanye share/icons/hicolor/16x16/apps/lanye.png share/icons/hicolor/256x256/apps/lanye.png
             share/applications/lanye.desktop)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
foreach(name lanye-program.so lanye-http.so)
  file(GLOB_RECURSE module "${PREFIX}/lib*/lanye/${name}")
  if(NOT module)
    message(FATAL_ERROR "not installed: the program's module ${name}")
  endif()
endforeach()
file(READ "${PREFIX}/share/applications/lanye.desktop" entry)
foreach(line "Exec=\"${PREFIX}/bin/lanye\" %u" "MimeType=x-scheme-handler/lanye;" "Icon=lanye" "Name=岚页")
  string(FIND "${entry}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the desktop entry lacks \"${line}\":\n${entry}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
